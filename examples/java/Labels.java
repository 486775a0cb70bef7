package sample;

import java.util.ListResourceBundle;

public class Labels extends ListResourceBundle {
    static final Object[][] contents = {
        {"ok", "OK"},
        {"cancel", "Cancel"}, // qlz: Button caption maxchars=12
        {"help", "Help"},
    };

    protected Object[][] getContents() {
        return contents;
    }
}
