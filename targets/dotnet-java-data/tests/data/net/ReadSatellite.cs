// Prints the strings a resource manager finds for a culture: proves a satellite assembly works.
// Usage: ReadSatellite.exe <assembly> <base name> <culture> <name>...
using System;
using System.Globalization;
using System.Reflection;
using System.Resources;
using System.Threading;

class ReadSatellite {
  static void Main(string[] Args) {
    var Manager = new ResourceManager(Args[1], Assembly.LoadFrom(Args[0]));
    Thread.CurrentThread.CurrentUICulture = new CultureInfo(Args[2]);
    for (int I = 3; I < Args.Length; ++I) Console.WriteLine(Args[I] + "=" + Manager.GetString(Args[I]));
  }
}
