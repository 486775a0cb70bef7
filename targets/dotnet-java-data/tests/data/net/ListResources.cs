// Lists every ".resources" stream of each assembly and its entries as the runtime reads them, one
// line each: "A <tab> assembly <tab> culture", "S <tab> assembly <tab> stream" and
// "E <tab> stream <tab> name <tab> type <tab> value"; "X" lines name what could not be read.
// An entry whose value cannot be made (its type does not load) keeps the type its data names.
// Usage: ListResources.exe <assembly>...
using System;
using System.IO;
using System.Reflection;
using System.Resources;
using System.Text;

class ListResources {
  static string Escaped(string Text) {
    var Out = new StringBuilder();
    foreach (char C in Text) {
      if (C == '\\') Out.Append("\\\\");
      else if (C == '\n') Out.Append("\\n");
      else if (C == '\r') Out.Append("\\r");
      else if (C == '\t') Out.Append("\\t");
      else if (C < ' ' || C == 0x7f) Out.Append("\\x").Append(((int)C).ToString("x2"));
      else Out.Append(C);
    }
    return Out.ToString();
  }

  // A value's text that tells apart what its type can hold: a float's bits (negative zero, NaN),
  // a decimal's scale and sign, a date's ticks and kind.
  static string ValueText(object Value) {
    if (Value is float) return ((float)Value).ToString("R") + " " + BitConverter.ToInt32(BitConverter.GetBytes((float)Value), 0).ToString("x8");
    if (Value is double) return ((double)Value).ToString("R") + " " + BitConverter.DoubleToInt64Bits((double)Value).ToString("x16");
    if (Value is decimal) return ((decimal)Value).ToString() + " " + string.Join(",", decimal.GetBits((decimal)Value));
    if (Value is DateTime) return ((DateTime)Value).Ticks + " " + ((DateTime)Value).Kind;
    if (Value is TimeSpan) return ((TimeSpan)Value).Ticks.ToString();
    if (Value is char) return ((int)(char)Value).ToString();
    if (Value is byte[]) return BitConverter.ToString((byte[])Value);
    if (Value is Stream) {
      var Bytes = new MemoryStream();
      ((Stream)Value).CopyTo(Bytes);
      return BitConverter.ToString(Bytes.ToArray());
    }
    if (Value is System.Collections.IEnumerable) {
      var Items = new StringBuilder("[");
      foreach (object Item in (System.Collections.IEnumerable)Value) Items.Append(Item == null ? "null" : ValueText(Item)).Append(";");
      return Items.Append("]").ToString();
    }
    return Value.ToString();
  }

  static void Main(string[] Args) {
    var Stdout = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
    Stdout.NewLine = "\n";
    foreach (string File in Args) {
      Assembly Asm;
      try {
        Asm = Assembly.LoadFile(Path.GetFullPath(File));
      } catch (Exception E) {
        Stdout.WriteLine("X\t" + File + "\t" + Escaped(E.Message));
        continue;
      }
      Stdout.WriteLine("A\t" + File + "\t" + Asm.GetName().CultureInfo.Name);
      foreach (string Stream in Asm.GetManifestResourceNames()) {
        if (!Stream.EndsWith(".resources")) continue;
        Stdout.WriteLine("S\t" + File + "\t" + Stream);
        try {
          using (var Reader = new ResourceReader(Asm.GetManifestResourceStream(Stream))) {
            var It = Reader.GetEnumerator();
            while (It.MoveNext()) {
              string Name = (string)It.Key, Type;
              byte[] Data;
              Reader.GetResourceData(Name, out Type, out Data);
              string Value = "";
              // Mono reports the type table index of an older (version 1) stream as a type code, so
              // the type of the value itself counts where it can be made.
              object Made = null;
              try {
                Made = It.Value;
              } catch (Exception) {
              }
              if (Made is string) Type = "ResourceTypeCode.String";
              else if (Made != null) Type = Made.GetType().FullName;
              if (Type == "ResourceTypeCode.String")
                Value = Made as string ?? new BinaryReader(new MemoryStream(Data), Encoding.UTF8).ReadString();
              else if (Made != null)
                Value = Escaped(ValueText(Made));
              Stdout.WriteLine("E\t" + Stream + "\t" + Escaped(Name) + "\t" + Type + "\t" + Escaped(Value));
            }
          }
        } catch (Exception E) {
          Stdout.WriteLine("X\t" + Stream + "\t" + Escaped(E.Message));
        }
      }
    }
    Stdout.Flush();
  }
}
