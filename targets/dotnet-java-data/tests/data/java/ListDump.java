// Loads list bundles by class name (from the class path, each on its own: no parent bundle) and
// prints, after a line "== " and the name, the bundle's text entries sorted by key, one per line
// as key=value, every character outside printable ASCII (and the backslash) as a Java escape of
// four hexadecimal digits. Entries whose value is no String are left out, as they are no texts;
// a class that cannot be loaded gives "!! " and the reason instead.
import java.util.ListResourceBundle;
import java.util.TreeSet;

public class ListDump {
  public static void main(String[] args) {
    for (String name : args) {
      System.out.println("== " + name);
      try {
        ListResourceBundle bundle =
            (ListResourceBundle) Class.forName(name).getDeclaredConstructor().newInstance();
        for (String key : new TreeSet<>(bundle.keySet())) {
          Object value = bundle.getObject(key);
          if (value instanceof String) System.out.println(escape(key).replace("=", "\\u003d") + "=" + escape((String) value));
        }
      } catch (Throwable e) {
        System.out.println("!! " + e);
      }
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
