// What the picture and peer programs share: a fixture read into a document through a target
// class, and the node of a form below it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "core/ql_object.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"

namespace ql::shots {

// The first node below Node (depth first, Node included) that passes Wanted.
inline TNode* FindNode(TNode& Node, const std::function<bool(TNode&)>& Wanted) {
  if (Wanted(Node)) return &Node;
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TNode* Found = FindNode(*Node.GetNode(I), Wanted)) return Found;
  return nullptr;
}

struct TScannedFile {
  std::unique_ptr<TDocument> Document;
  TStorageTarget* Target = nullptr;  // owned by the document; nullptr for an unknown class
};

// A document (stored as ProjectFile) holding one target of TargetClass on File, scanned.
inline TScannedFile ScanFile(const char* TargetClass, const std::filesystem::path& File,
                             const std::filesystem::path& ProjectFile) {
  TScannedFile Scanned;
  Scanned.Document = QlCreate<TDocument>();
  Scanned.Document->SetFileName(ProjectFile.string());
  auto Owned = TQlObject::CreateByClassName(TargetClass);
  Scanned.Target = dynamic_cast<TStorageTarget*>(Owned.get());
  if (!Scanned.Target) return Scanned;
  Owned.release();  // the document owns it
  Scanned.Target->SetDocument(Scanned.Document.get());
  Scanned.Target->SetFileName(File.string());
  ScanAll(*Scanned.Document);
  return Scanned;
}

}  // namespace ql::shots
