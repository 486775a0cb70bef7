namespace App.Forms
{
    public class Main : System.Windows.Forms.Form
    {
    }
}
