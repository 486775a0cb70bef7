// Loads a property file with java.util.Properties and prints its entries sorted by key, one per
// line as key=value (an "=" of a key escaped), every character outside printable ASCII (and the backslash) as a Java
// escape of four hexadecimal digits. Given several files, each one's entries follow a line
// "== " and its name; a file Java refuses gives "!! " and the reason instead of entries.
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.Properties;
import java.util.TreeSet;

public class PropDump {
  public static void main(String[] args) throws Exception {
    if (args.length == 1) {
      dump(args[0]);
      return;
    }
    for (String file : args) {
      System.out.println("== " + new java.io.File(file).getName());
      try {
        dump(file);
      } catch (IllegalArgumentException e) {
        System.out.println("!! " + e.getMessage());
      }
    }
  }

  static void dump(String file) throws Exception {
    Properties properties = new Properties();
    try (InputStream in = new FileInputStream(file)) {
      properties.load(in);
    }
    for (String key : new TreeSet<>(properties.stringPropertyNames()))
      System.out.println(escape(key).replace("=", "\\u003d") + "=" + escape(properties.getProperty(key)));
  }

  static String escape(String text) {
    StringBuilder out = new StringBuilder();
    for (char c : text.toCharArray()) {
      if (c < 32 || c > 126 || c == '\\') out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    return out.toString();
  }
}
