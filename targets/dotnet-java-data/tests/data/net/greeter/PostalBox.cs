namespace Greeter
{
    public class PostalBox : Greeter.AddressBox
    {
        public PostalBox()
        {
            InitializeComponent();
        }

        private void InitializeComponent()
        {
            System.ComponentModel.ComponentResourceManager resources = new System.ComponentModel.ComponentResourceManager(typeof(PostalBox));
            this.SuspendLayout();
            resources.ApplyResources(this, "$this");
            this.Name = "PostalBox";
            this.ResumeLayout(false);
        }
    }
}
