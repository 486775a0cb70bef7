// The broker's references, for the code of this library that calls through it.
#pragma once

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

namespace ql {

struct TOrbState {
  CORBA::ORB_var Orb;
  PortableServer::POA_var RootPOA;
  CosNaming::NamingContextExt_var NamingContext;
};

}  // namespace ql
