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
