using System.Reflection;
[assembly: AssemblyTitle("App")]
	[assembly: AssemblyVersion("9.9.9.9")]
[assembly: AssemblyVersion("2.1.*")]
