public class App {
  // "a comment that looks like a string"
  /* a 'block' comment */
  public static void main(String[] args) {
    String hello = "Hello, world";
    String escapes = "Tab\tquote\" back\\slash \u0041";
    String joined = "Joined " +
        "across " + "lines";
    char letter = 'e';
    String skipped = "skip me"; // NOQLZ
    System.out.print(hello + "|" + escapes + "|" + joined + "|" + letter + "|" + skipped + "\n");
  }
}
