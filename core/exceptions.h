// The one exception base of the system and the assertion helper.
#pragma once

#include <exception>
#include <string>

#include "core/ql_string.h"

namespace ql {

class Exception : public std::exception {
 public:
  explicit Exception(WideString Message, WideString HelpContext = {})
      : FMessage(std::move(Message)), FHelpContext(std::move(HelpContext)), FUtf8(WideToUtf8(FMessage)) {}
  ~Exception() override = default;

  const WideString& Message() const { return FMessage; }
  // Name of the help topic that explains the failure ("NotYetImplemented"...); empty for none.
  const WideString& HelpContext() const { return FHelpContext; }
  // The class name as the task log shows it ("%s: %s").
  virtual WideString ClassName() const { return u"Exception"; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  WideString FMessage;
  WideString FHelpContext;
  std::string FUtf8;
};

#define QL_EXCEPTION_CLASS(Name, Base)                                  \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    ::ql::WideString ClassName() const override { return u## #Name; } \
  }

QL_EXCEPTION_CLASS(EConvertError, Exception);
// A folder or file operation of the system that failed.
QL_EXCEPTION_CLASS(EInOutError, Exception);
QL_EXCEPTION_CLASS(EClassNotFound, Exception);
// An abstract operation called on a class that does not supply it.
QL_EXCEPTION_CLASS(EAbstractError, Exception);

// An impossible state: carries the source file and line.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed(const char* Condition, const char* File, int Line);
  WideString ClassName() const override { return u"EAssertionFailed"; }
  const char* File() const { return FFile; }
  int Line() const { return FLine; }

 private:
  const char* FFile;
  int FLine;
};

#define QL_ASSERT(Cond) \
  do { if (!(Cond)) throw ::ql::EAssertionFailed(#Cond, __FILE__, __LINE__); } while (0)

// The message of any exception: ours as raised, another's what() read as UTF-8.
WideString ExceptionMessage(const std::exception& E);

}  // namespace ql
