// Writes a list-view item and a tree node as the .NET binary formatter serializes them (base64).
using System;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Windows.Forms;

class Serialize {
  static string Base64(object Value) {
    var Stream = new MemoryStream();
    new BinaryFormatter().Serialize(Stream, Value);
    return Convert.ToBase64String(Stream.ToArray());
  }
  static void Main(string[] Args) {
    var Item = new ListViewItem(new[] { "First", "Second column", "Third" });
    File.WriteAllText(Args[0] + "/listviewitem.b64", Base64(Item));
    var Root = new TreeNode("Root");
    var Child = Root.Nodes.Add("Child one");
    Child.Nodes.Add("Grandchild");
    Root.Nodes.Add("Child two");
    File.WriteAllText(Args[0] + "/treenode.b64", Base64(Root));
  }
}
