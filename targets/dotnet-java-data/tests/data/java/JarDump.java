// Reads each archive as Java reads a jar and prints, after a line "== " and the archive's name,
// its entries in order as "entry<TAB>name<TAB>sha1 of its bytes, or 'folder'": first as
// java.util.zip.ZipFile reads them (from the central directory), then, after "== <name>#stream",
// as java.util.zip.ZipInputStream reads them (from the local headers, as a jar streamed over a
// network is read). What Java refuses gives "!! " and the reason instead of the rest.
import java.io.FileInputStream;
import java.io.InputStream;
import java.security.MessageDigest;
import java.util.Enumeration;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;

public class JarDump {
  public static void main(String[] args) throws Exception {
    for (String file : args) {
      String name = new java.io.File(file).getName();
      StringBuilder out = new StringBuilder("== " + name + "\n");
      try (ZipFile zip = new ZipFile(file)) {
        for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements();) {
          ZipEntry entry = e.nextElement();
          try (InputStream in = zip.getInputStream(entry)) {
            out.append(line(entry, in));
          }
        }
      } catch (Exception e) {
        out.append("!! " + e + "\n");
      }
      out.append("== " + name + "#stream\n");
      try (ZipInputStream in = new ZipInputStream(new FileInputStream(file))) {
        for (ZipEntry entry; (entry = in.getNextEntry()) != null;) out.append(line(entry, in));
      } catch (Exception e) {
        out.append("!! " + e + "\n");
      }
      System.out.print(out);
    }
  }

  static String line(ZipEntry entry, InputStream in) throws Exception {
    if (entry.isDirectory()) return "entry\t" + entry.getName() + "\tfolder\n";
    MessageDigest sha = MessageDigest.getInstance("SHA-1");
    byte[] buffer = new byte[65536];
    for (int n; (n = in.read(buffer)) > 0;) sha.update(buffer, 0, n);
    StringBuilder hex = new StringBuilder();
    for (byte b : sha.digest()) hex.append(String.format("%02x", b));
    return "entry\t" + entry.getName() + "\t" + hex + "\n";
  }
}
