// Writes a ".resources" file with the framework's own ResourceWriter holding one entry of every
// kind the format stores, at their edge values.
// Usage: WriteEveryType.exe <file.resources>
using System;
using System.Collections.Generic;
using System.IO;
using System.Resources;

class WriteEveryType {
  static void Main(string[] Args) {
    using (var Writer = new ResourceWriter(Args[0])) {
      Writer.AddResource("Text", "Hello world");
      Writer.AddResource("EmptyText", "");
      Writer.AddResource("Null", (object)null);
      Writer.AddResource("True", true);
      Writer.AddResource("False", false);
      Writer.AddResource("Char", 'Q');
      Writer.AddResource("CharMax", '\uFFFD');
      Writer.AddResource("CharZero", '\0');
      Writer.AddResource("CharReturn", '\r');
      Writer.AddResource("CharSpace", ' ');
      Writer.AddResource("CharLt", '<');
      Writer.AddResource("Byte", byte.MaxValue);
      Writer.AddResource("SByte", sbyte.MinValue);
      Writer.AddResource("Int16", short.MinValue);
      Writer.AddResource("UInt16", ushort.MaxValue);
      Writer.AddResource("Int32", int.MinValue);
      Writer.AddResource("UInt32", uint.MaxValue);
      Writer.AddResource("Int64", long.MinValue);
      Writer.AddResource("Int64Max", long.MaxValue);
      Writer.AddResource("UInt64", ulong.MaxValue);
      Writer.AddResource("Single", 0.1f);
      Writer.AddResource("SingleMax", float.MaxValue);
      Writer.AddResource("SingleEpsilon", float.Epsilon);
      Writer.AddResource("SingleNegativeZero", -0.0f);
      Writer.AddResource("SingleNaN", float.NaN);
      Writer.AddResource("Double", 0.1);
      Writer.AddResource("DoubleMin", double.MinValue);
      Writer.AddResource("DoubleEpsilon", double.Epsilon);
      Writer.AddResource("DoubleNegativeZero", -0.0);
      Writer.AddResource("DoubleNaN", double.NaN);
      Writer.AddResource("DoubleInfinity", double.PositiveInfinity);
      Writer.AddResource("DoubleNegativeInfinity", double.NegativeInfinity);
      Writer.AddResource("Decimal", 1.2500m);
      Writer.AddResource("Decimal28", 0.0000000000000000000000000001m);
      Writer.AddResource("DecimalMin", decimal.MinValue);
      Writer.AddResource("DecimalMax", decimal.MaxValue);
      Writer.AddResource("DecimalNegativeZero", new decimal(0, 0, 0, true, 3));
      Writer.AddResource("DateUnspecified", new DateTime(2021, 3, 4, 5, 6, 7, DateTimeKind.Unspecified).AddTicks(1234567));
      Writer.AddResource("DateUtc", new DateTime(2021, 3, 4, 5, 6, 7, DateTimeKind.Utc).AddTicks(89));
      Writer.AddResource("DateLocal", new DateTime(2021, 7, 4, 5, 6, 7, DateTimeKind.Local).AddTicks(1));
      Writer.AddResource("DateLocalWinter", new DateTime(2021, 1, 4, 5, 6, 7, DateTimeKind.Local));
      Writer.AddResource("DateLocalTwice", new DateTime(2021, 10, 31, 2, 30, 0, DateTimeKind.Local));
      Writer.AddResource("DateMidnight", new DateTime(2021, 3, 4));
      Writer.AddResource("DateMin", DateTime.MinValue);
      Writer.AddResource("DateMax", DateTime.MaxValue);
      Writer.AddResource("DateMaxUtc", DateTime.SpecifyKind(DateTime.MaxValue, DateTimeKind.Utc));
      Writer.AddResource("TimeSpan", new TimeSpan(1, 2, 3, 4, 5).Add(TimeSpan.FromTicks(6)));
      Writer.AddResource("TimeSpanNegative", TimeSpan.FromTicks(-1));
      Writer.AddResource("TimeSpanMin", TimeSpan.MinValue);
      Writer.AddResource("TimeSpanMax", TimeSpan.MaxValue);
      Writer.AddResource("TimeSpanZero", TimeSpan.Zero);
      Writer.AddResource("Bytes", new byte[] { 0, 1, 2, 0xfe, 0xff });
      Writer.AddResource("EmptyBytes", new byte[0]);
      Writer.AddResource("Stream", new MemoryStream(new byte[] { 9, 8, 7, 0 }));
      Writer.AddResource("EmptyStream", new MemoryStream());
      Writer.AddResource("List", new List<int> { 1, 2, 3 });
      Writer.AddResource("Version", new Version(1, 2, 3, 4));
    }
  }
}
