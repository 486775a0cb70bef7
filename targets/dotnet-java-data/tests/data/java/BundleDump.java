// Loads a resource bundle for a language tag and prints its entries sorted by key, one per line
// as key=value, every character outside printable ASCII (and the backslash) as a Java escape of
// four hexadecimal digits.
import java.util.Collections;
import java.util.Locale;
import java.util.ResourceBundle;
import java.util.TreeSet;

public class BundleDump {
  public static void main(String[] args) {
    ResourceBundle bundle = ResourceBundle.getBundle(args[0], Locale.forLanguageTag(args[1]));
    for (String key : new TreeSet<>(Collections.list(bundle.getKeys())))
      System.out.println(escape(key) + "=" + escape(String.valueOf(bundle.getObject(key))));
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
