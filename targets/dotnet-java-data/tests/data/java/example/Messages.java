package example;

import java.util.ListResourceBundle;

/* The texts of the example,
   with a block comment over two lines */
public class Messages extends ListResourceBundle {
    public Object[][] getContents() {
        return contents;
    }

    static final Object[][] contents = {
        // Comments inside the contents are not copied
        {"greeting", "Hello, world"}, // qlz: Greeting shown first maxchars=40
        {Keys.TITLE, "Example {0}"},
        {"count", Integer.valueOf(3)},
        {"long", "first part " +
                 "second part"},
        {"escapes", "Tab\there \"quoted\" \u00e9 \101 {brace}"},
        {"same", "Same"},
    };

    static final String SEPARATOR = ": ";
}
