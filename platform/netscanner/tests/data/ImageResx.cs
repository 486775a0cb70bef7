// Writes Image.resx as the forms designer stores a picture: a PNG (written by Mono's System.Drawing,
// so the resource generator keeps its bytes) with the "bytearray.base64" mime type, a byte array of
// the same mime type, and a string.
using System;
using System.Drawing;
using System.Drawing.Imaging;
using System.IO;

class ImageResx {
  static byte[] Png(Image Image) {
    var Stream = new MemoryStream();
    Image.Save(Stream, ImageFormat.Png);
    return Stream.ToArray();
  }

  static void Main(string[] Args) {
    var Bitmap = new Bitmap(3, 2);
    Bitmap.SetPixel(0, 0, Color.Red);
    Bitmap.SetPixel(2, 1, Color.Blue);
    // Once through the codec: what it reads back it writes unchanged.
    byte[] Bytes = Png(new Bitmap(new MemoryStream(Png(Bitmap))));
    const string Head = "System.Resources.Res{0}, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    File.WriteAllText(Args[0],
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" +
      "  <resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>\n" +
      "  <resheader name=\"version\"><value>2.0</value></resheader>\n" +
      "  <resheader name=\"reader\"><value>" + string.Format(Head, "XResourceReader") + "</value></resheader>\n" +
      "  <resheader name=\"writer\"><value>" + string.Format(Head, "XResourceWriter") + "</value></resheader>\n" +
      "  <assembly alias=\"System.Drawing\" name=\"System.Drawing, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b03f5f7f11d50a3a\" />\n" +
      "  <data name=\"pictureBox1.Image\" type=\"System.Drawing.Bitmap, System.Drawing\" mimetype=\"application/x-microsoft.net.object.bytearray.base64\">\n" +
      "    <value>\n        " + Convert.ToBase64String(Bytes, Base64FormattingOptions.InsertLineBreaks).Replace("\r\n", "\n        ") + "\n</value>\n  </data>\n" +
      "  <data name=\"Raw\" type=\"System.Byte[], mscorlib\" mimetype=\"application/x-microsoft.net.object.bytearray.base64\">\n" +
      "    <value>AAEC/w==</value>\n  </data>\n" +
      "  <data name=\"Hello\" xml:space=\"preserve\"><value>Hallo</value></data>\n</root>\n");
  }
}
