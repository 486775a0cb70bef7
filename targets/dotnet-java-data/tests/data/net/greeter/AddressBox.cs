namespace Greeter
{
    public class AddressBox : System.Windows.Forms.UserControl
    {
        private System.Windows.Forms.Label street;

        public AddressBox()
        {
            InitializeComponent();
        }

        private void InitializeComponent()
        {
            System.ComponentModel.ComponentResourceManager resources = new System.ComponentModel.ComponentResourceManager(typeof(AddressBox));
            this.street = new System.Windows.Forms.Label();
            this.SuspendLayout();
            // 
            // street
            // 
            resources.ApplyResources(this.street, "street");
            this.street.Name = "street";
            // 
            // AddressBox
            // 
            resources.ApplyResources(this, "$this");
            this.Controls.Add(this.street);
            this.Name = "AddressBox";
            this.ResumeLayout(false);
        }
    }
}
