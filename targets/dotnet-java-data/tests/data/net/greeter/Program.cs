using System;
using System.Globalization;
using System.Resources;
using System.Threading;

namespace Greeter
{
    // Prints the greeting of the culture named by "--culture=<name>" (the neutral one without).
    static class Program
    {
        static void Main(string[] args)
        {
            foreach (string arg in args)
                if (arg.StartsWith("--culture="))
                    Thread.CurrentThread.CurrentUICulture = new CultureInfo(arg.Substring(10));
            ResourceManager strings = new ResourceManager("Greeter.Strings", typeof(Program).Assembly);
            Console.WriteLine(strings.GetString("Greeting"));
        }
    }
}
