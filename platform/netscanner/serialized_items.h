// List-view items and tree nodes of .NET forms in the .NET binary serialization format: their
// texts read, replaced and written back, every other byte of the stream kept as it was.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ql::netscan {

// The records of one serialized stream: string objects and the members of class objects.
class TSerializedStream {
 public:
  // Raises std::runtime_error for a stream that is not well formed.
  void Load(std::string Bytes);
  std::string Save() const;

  struct TObject {
    std::string ClassName;
    // Member name -> the object id its value refers to (a string or a class object); members
    // with primitive or null values are not listed.
    std::map<std::string, int32_t> Members;
  };
  // The first object of that class; nullptr when none.
  const TObject* FindClass(std::string_view ClassName) const;
  int32_t FindClassId(std::string_view ClassName) const;  // -1 when none
  const TObject* FindObject(int32_t Id) const;
  // The string object's text ('' for another id) and its replacement.
  bool HasString(int32_t Id) const { return FStrings.count(Id) != 0; }
  std::string String(int32_t Id) const;
  void SetString(int32_t Id, const std::string& Text);

 private:
  struct TStringRecord {
    size_t Start = 0, End = 0;  // the length prefix and the text
    std::string Text;
    bool Changed = false;
  };
  friend class TNrbfReader;
  std::string FBytes;
  std::map<int32_t, TStringRecord> FStrings;
  std::map<int32_t, TObject> FObjects;
  std::vector<int32_t> FOrder;  // object ids of classes in stream order
};

// A System.Windows.Forms.ListViewItem: its text, then the texts of its sub-items.
class TSerializedListViewItem {
 public:
  void Load(const std::string& Bytes);
  const std::vector<int32_t>& Texts() const { return FTexts; }
  std::string Text(int32_t Index) const;
  void SetText(int32_t Index, const std::string& Text);
  std::string Save() const { return FStream.Save(); }

 private:
  TSerializedStream FStream;
  std::vector<int32_t> FTexts;  // string ids
};

// A System.Windows.Forms.TreeNode and its children, all in one stream.
class TSerializedTreeNode {
 public:
  void Load(const std::string& Bytes);
  std::string Text() const;
  void SetText(const std::string& Text);
  size_t ChildCount() const { return FChildren.size(); }
  TSerializedTreeNode& Child(int32_t Index);
  std::string Save() const { return FStream ? FStream->Save() : std::string(); }

 private:
  void Attach(std::shared_ptr<TSerializedStream> Stream, int32_t Id, int Depth, std::set<int32_t>& Seen);
  std::shared_ptr<TSerializedStream> FStream;
  int32_t FTextId = -1;
  std::vector<std::unique_ptr<TSerializedTreeNode>> FChildren;
};

}  // namespace ql::netscan
