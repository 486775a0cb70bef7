// Loads a resource bundle for a language tag and prints its entries sorted by key, one per line
// as key=value, every character outside printable ASCII (and the backslash) as a Java escape of
// four hexadecimal digits.
//
// With "--classes" and class names instead, loads each list bundle by its class (on its own: no
// parent bundle) and prints, after a line "== " and the name, its text entries so (an "=" of a
// key escaped); entries whose value is no String are left out, as they are no texts, and a class
// that cannot be loaded gives "!! " and the reason instead.
import java.util.Collections;
import java.util.ListResourceBundle;
import java.util.Locale;
import java.util.ResourceBundle;
import java.util.TreeSet;

public class BundleDump {
  public static void main(String[] args) {
    if (args.length > 0 && args[0].equals("--classes")) {
      for (int i = 1; i < args.length; ++i) dumpClass(args[i]);
      return;
    }
    ResourceBundle bundle = ResourceBundle.getBundle(args[0], Locale.forLanguageTag(args[1]));
    for (String key : new TreeSet<>(Collections.list(bundle.getKeys())))
      System.out.println(escape(key) + "=" + escape(String.valueOf(bundle.getObject(key))));
  }

  static void dumpClass(String name) {
    System.out.println("== " + name);
    try {
      ListResourceBundle bundle = (ListResourceBundle) Class.forName(name).getDeclaredConstructor().newInstance();
      for (String key : new TreeSet<>(bundle.keySet())) {
        Object value = bundle.getObject(key);
        if (value instanceof String)
          System.out.println(escape(key).replace("=", "\\u003d") + "=" + escape((String) value));
      }
    } catch (Throwable e) {
      System.out.println("!! " + e);
    }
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
