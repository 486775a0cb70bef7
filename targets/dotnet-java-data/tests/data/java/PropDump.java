// Loads a property file with java.util.Properties and prints its entries sorted by key, one per
// line as key=value, every character outside printable ASCII (and the backslash) as a Java
// escape of four hexadecimal digits.
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.Properties;
import java.util.TreeSet;

public class PropDump {
  public static void main(String[] args) throws Exception {
    Properties properties = new Properties();
    try (InputStream in = new FileInputStream(args[0])) {
      properties.load(in);
    }
    for (String key : new TreeSet<>(properties.stringPropertyNames()))
      System.out.println(escape(key) + "=" + escape(properties.getProperty(key)));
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
