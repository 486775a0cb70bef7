// Java's own escapes the scanner does not resolve ("\s") beside literal backslashes, and text
// blocks. Prints each value's UTF-16 units as numbers (the code itself holds no other literal).
public class Escapes {
  static void show(String s) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < s.length(); ++i) {
      if (i > 0) b.append((char) 32);
      b.append((int) s.charAt(i));
    }
    System.out.println(b);
  }

  public static void main(String[] args) {
    show("Space\sescape and regex \\s+");
    show("""
        Text block with "quotes", \""" and \\s
          indented line\s
        joined \
        line\ttab
        """);
    show("""
          Closing on the last line""");
    show("""
        Closing at the left \u0041\\u0042
    """);
    show("Octal \101 and \u0041");
  }
}
