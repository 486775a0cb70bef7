package example;

// Key names shared by the bundles; no bundle itself.
public final class Keys {
    public static final String TITLE = "title";

    private Keys() {
    }
}
