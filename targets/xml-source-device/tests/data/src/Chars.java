// Character constants as the JDK's Character.java spells them, and texts to translate. Prints every
// value as code units, so that two builds can be compared whatever the console's encoding.
public class Chars {
  public static final char MIN_VALUE = '\u0000';
  public static final char MAX_VALUE = '\uFFFF';
  public static final char MIN_HIGH_SURROGATE = '\uD800';
  public static final char MAX_HIGH_SURROGATE = '\uDBFF';
  public static final char MIN_LOW_SURROGATE = '\uDC00';
  public static final char MAX_LOW_SURROGATE = '\uDFFF';
  static final char SOFT_HYPHEN = '\u00AD';
  static final String JOINED = "\u263A" +
      "\uD83D\uDE00";
  static final String GREETING = "Hello";

  static String units(String s) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < s.length(); i++) b.append(i > 0 ? " " : "").append((int) s.charAt(i));
    return b.toString();
  }

  public static void main(String[] args) {
    System.out.println((int) MIN_VALUE + " " + (int) MAX_VALUE + " " + (int) MIN_HIGH_SURROGATE + " "
        + (int) MAX_HIGH_SURROGATE + " " + (int) MIN_LOW_SURROGATE + " " + (int) MAX_LOW_SURROGATE + " "
        + (int) SOFT_HYPHEN);
    System.out.println(units(JOINED));
    System.out.println(units(GREETING));
  }
}
