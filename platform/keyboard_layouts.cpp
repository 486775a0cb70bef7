#include "platform/keyboard_layouts.h"

#include <sys/stat.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/dynamic_library.h"
#include "platform/process.h"

#if QL_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace ql {

namespace {

// The Windows language id of an ICU locale name, its likely country added ("ru" gives ru_RU).
uint16_t LangIdOfLocale(const std::string& Name) {
  char Full[ULOC_FULLNAME_CAPACITY] = {}, Lang[ULOC_LANG_CAPACITY] = {}, Country[ULOC_COUNTRY_CAPACITY] = {};
  UErrorCode Err = U_ZERO_ERROR;
  uloc_addLikelySubtags(Name.c_str(), Full, sizeof(Full) - 1, &Err);
  if (U_FAILURE(Err)) return 0;
  uloc_getLanguage(Full, Lang, sizeof(Lang) - 1, &Err);
  uloc_getCountry(Full, Country, sizeof(Country) - 1, &Err);
  if (U_FAILURE(Err) || !*Lang || std::strcmp(Lang, "und") == 0) return 0;
  const std::string Specific = std::string(Lang) + (*Country ? "_" + std::string(Country) : std::string());
  if (const uint32_t Id = uloc_getLCID(Specific.c_str()); Id != 0) return static_cast<uint16_t>(Id);
  return static_cast<uint16_t>(uloc_getLCID(Lang));
}

// The language whose English name is Name ("Japanese" gives ja).
uint16_t LangIdOfEnglishName(std::string_view Name) {
  static const int32_t Count = uloc_countAvailable();
  for (int32_t I = 0; I < Count; ++I) {
    const char* Locale = uloc_getAvailable(I);
    char Lang[ULOC_LANG_CAPACITY] = {};
    UErrorCode Err = U_ZERO_ERROR;
    uloc_getLanguage(Locale, Lang, sizeof(Lang) - 1, &Err);
    UChar Display[128];
    const int32_t Len = uloc_getDisplayLanguage(Lang, "en", Display, 127, &Err);
    if (U_FAILURE(Err) || Len != static_cast<int32_t>(Name.size())) continue;
    bool Same = true;
    for (int32_t C = 0; C < Len && Same; ++C) Same = Display[C] == static_cast<unsigned char>(Name[size_t(C)]);
    if (Same) return LangIdOfLocale(Lang);
  }
  return 0;
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.front()))) S.remove_prefix(1);
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.back()))) S.remove_suffix(1);
  return S;
}

std::vector<std::string_view> Split(std::string_view Text, char Separator) {
  std::vector<std::string_view> Parts;
  for (size_t Start = 0;;) {
    const size_t End = Text.find(Separator, Start);
    Parts.push_back(Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    if (End == std::string_view::npos) return Parts;
    Start = End + 1;
  }
}

// ---- IBus: its daemon is asked through its own command-line client --------------------------

// A daemon that does not answer must not hold up the editor that switches layouts.
constexpr int IbusTimeoutMs = 1500;

std::optional<std::string> RunIbus(std::vector<std::string> Arguments) {
  TProcessOptions O;
  O.Program = "ibus";
  O.Arguments = std::move(Arguments);
  O.Capture = true;
  O.Environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
  O.MaxCapture = size_t(1) << 20;
  O.TimeoutMs = IbusTimeoutMs;
  const TProcessResult R = RunProcess(O);
  if (R.StartError || R.ExitCode != 0 || R.TimedOut) return std::nullopt;
  return R.Output;
}

// The daemon is asked for its engines at the first look (and again after ResetKeyboardLayouts).
// The active engine is global and the user may change it with IBus's own keys at any time, so each
// look or switch asks for it once more (IbusNow).
struct TIbus {
  bool Known = false;    // the daemon was asked
  bool Running = false;  // and answered
  std::vector<std::pair<std::string, uint16_t>> Engines;
  std::string StartEngine;  // the engine at our first look, taken back when a layout group is chosen
  std::string Engine;       // the engine active now, as far as we set it
  bool EngineKnown = false;  // false after a switch the daemon reported failed: Engine is asked again
};

TIbus& IbusState() {
  static TIbus State;
  return State;
}

// A daemon of this user runs only where its client finds it: at the address it is given, or by the
// files the daemon writes into its folder in the configuration folder. Without either the client
// is not started at all: it would make that folder in the home folder, and find nothing there.
bool IbusMayRun() {
  if (const char* Address = std::getenv("IBUS_ADDRESS"); Address && *Address) return true;
  std::string Config;
  if (const char* X = std::getenv("XDG_CONFIG_HOME"); X && *X == '/')
    Config = X;
  else if (const char* H = std::getenv("HOME"); H && *H)
    Config = std::string(H) + "/.config";
  struct stat St {};
  return !Config.empty() && ::stat((Config + "/ibus/bus").c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

TIbus& Ibus() {
  TIbus& State = IbusState();
  if (!State.Known) {
    State.Known = true;
    if (const std::optional<std::string> List = IbusMayRun() ? RunIbus({"list-engine"}) : std::nullopt) {
      State.Running = true;
      State.Engines = ParseIbusEngineList(*List);
      if (const std::optional<std::string> Current = RunIbus({"engine"})) State.StartEngine = std::string(Trim(*Current));
      State.Engine = State.StartEngine;
      State.EngineKnown = true;
    }
  }
  return State;
}

TIbus& IbusNow() {
  TIbus& State = IbusState();
  if (State.Known) State.EngineKnown = false;
  return Ibus();
}

// A switch the daemon reports failed may still take place (an engine slow to start answers late),
// so the active engine is then asked when it is next needed.
void SetIbusEngine(TIbus& I, const std::string& Engine) {
  I.EngineKnown = RunIbus({"engine", Engine}).has_value();
  if (I.EngineKnown) I.Engine = Engine;
}

const std::string& IbusEngine(TIbus& I) {
  if (!I.EngineKnown) {
    const std::optional<std::string> Current = RunIbus({"engine"});
    I.Engine = Current ? std::string(Trim(*Current)) : std::string();
    I.EngineKnown = Current.has_value();
  }
  return I.Engine;
}

// ---- XKB: the layout groups of the X display ----------------------------------------------

#if QL_HAVE_XKB
// Xlib is loaded when a layout is first asked for, so a run that never asks (the console
// converter) never loads the X client libraries.
struct TXlib {
  std::unique_ptr<TDynamicLibrary> Library;
  decltype(&::XCloseDisplay) CloseDisplay = nullptr;
  decltype(&::XkbOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XkbGetState) GetState = nullptr;
  decltype(&::XkbLockGroup) LockGroup = nullptr;
  decltype(&::XSync) Sync = nullptr;
};

// Nullptr when libX11 or one of its functions is missing. Never unloaded: the display closes
// through it when the program ends.
const TXlib* Xlib() {
  static const TXlib* const Loaded = []() -> const TXlib* {
    auto X = std::make_unique<TXlib>();
    std::string Error;
    X->Library = TDynamicLibrary::Load("libX11.so.6", {}, Error);
    if (!X->Library) return nullptr;
    auto Get = [&X](auto& Function, const char* Name) {
      Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(X->Library->Symbol(Name));
      return Function != nullptr;
    };
    if (!Get(X->CloseDisplay, "XCloseDisplay") || !Get(X->OpenDisplay, "XkbOpenDisplay") ||
        !Get(X->InternAtom, "XInternAtom") || !Get(X->GetWindowProperty, "XGetWindowProperty") ||
        !Get(X->Free, "XFree") || !Get(X->GetState, "XkbGetState") || !Get(X->LockGroup, "XkbLockGroup") ||
        !Get(X->Sync, "XSync"))
      return nullptr;
    return X.release();
  }();
  return Loaded;
}

struct TXkb {
  Display* D = nullptr;
  std::string Name;  // the display D was opened for
  ~TXkb() {
    if (D) Xlib()->CloseDisplay(D);
  }
};

TXkb& XkbState() {
  static TXkb State;
  return State;
}

Display* XkbDisplay() {
  const char* Name = std::getenv("DISPLAY");
  TXkb& X = XkbState();
  if (!Name || !*Name || !Xlib()) return nullptr;
  if (X.D && X.Name == Name) return X.D;
  if (X.D) Xlib()->CloseDisplay(X.D);
  X.Name = Name;
  int Event = 0, Error = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion, Reason = 0;
  X.D = Xlib()->OpenDisplay(const_cast<char*>(Name), &Event, &Error, &Major, &Minor, &Reason);
  return X.D;
}

// The layout of each group, from the rules names the server keeps ("evdev", model, "us,ru"...).
std::vector<std::string> XkbLayouts(Display* D) {
  const Atom Names = Xlib()->InternAtom(D, "_XKB_RULES_NAMES", True);
  if (Names == None) return {};
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (Xlib()->GetWindowProperty(D, DefaultRootWindow(D), Names, 0, 4096, False, XA_STRING, &Type, &Format, &Count, &After,
                         &Data) != Success ||
      !Data)
    return {};
  const std::string Text(reinterpret_cast<const char*>(Data), Count);
  Xlib()->Free(Data);
  const std::vector<std::string_view> Fields = Split(Text, '\0');
  if (Fields.size() < 3 || Fields[2].empty()) return {};
  std::vector<std::string> Layouts;
  for (std::string_view Layout : Split(Fields[2], ',')) Layouts.emplace_back(Trim(Layout));
  Layouts.resize(std::min<size_t>(Layouts.size(), XkbNumKbdGroups));
  return Layouts;
}

int XkbCurrentGroup(Display* D) {
  XkbStateRec State{};
  return Xlib()->GetState(D, XkbUseCoreKbd, &State) == Success ? State.group : -1;
}

void XkbSetGroup(Display* D, int Group) {
  Xlib()->LockGroup(D, XkbUseCoreKbd, static_cast<unsigned>(Group));
  Xlib()->Sync(D, False);
}
#else
struct Display;
Display* XkbDisplay() { return nullptr; }
std::vector<std::string> XkbLayouts(Display*) { return {}; }
int XkbCurrentGroup(Display*) { return -1; }
void XkbSetGroup(Display*, int) {}
#endif

struct TSource {
  uint16_t LangId = 0;
  std::string Engine;  // an IBus engine; empty for an XKB group
  int Group = -1;
};

std::vector<TSource> Sources(Display* D) {
  std::vector<TSource> Result;
  TIbus& I = Ibus();
  for (const auto& [Engine, LangId] : I.Engines) Result.push_back({LangId, Engine, -1});
  if (D) {
    const std::vector<std::string> Layouts = XkbLayouts(D);
    for (size_t G = 0; G < Layouts.size(); ++G) Result.push_back({LangIdOfXkbLayout(Layouts[G]), {}, static_cast<int>(G)});
  }
  return Result;
}

uintptr_t HandleOf(const TSource& Source, size_t Index) {
  return (static_cast<uintptr_t>(Index + 1) << 16) | Source.LangId;
}

}  // namespace

uint16_t LangIdOfXkbLayout(std::string_view Layout) {
  Layout = Layout.substr(0, Layout.find('('));
  Layout = Trim(Layout);
  if (Layout.empty() || Layout.size() > 8) return 0;
  // Names that are not country codes (most layouts are named after their country).
  static const std::pair<std::string_view, const char*> Named[] = {
      {"ara", "ar"}, {"epo", "eo"}, {"latam", "es_MX"}, {"mao", "mi"}, {"nec_vndr/jp", "ja"}, {"gb", "en_GB"},
      {"us", "en_US"}, {"ca", "fr_CA"}, {"ch", "de_CH"}, {"be", "nl_BE"}, {"in", "hi_IN"}, {"brai", ""},
      {"custom", ""}};
  for (const auto& [Name, Locale] : Named)
    if (Layout == Name) return *Locale ? LangIdOfLocale(Locale) : 0;
  std::string Region = "und_";
  for (char C : Layout) {
    if (!std::isalpha(static_cast<unsigned char>(C))) return 0;
    Region += static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  }
  if (Layout.size() == 2) return LangIdOfLocale(Region);
  // A language code (ISO 639) where the name is no country.
  return LangIdOfLocale(std::string(Layout));
}

std::vector<std::pair<std::string, uint16_t>> ParseIbusEngineList(std::string_view Text) {
  std::vector<std::pair<std::string, uint16_t>> Engines;
  uint16_t Language = 0;
  for (std::string_view Line : Split(Text, '\n')) {
    if (Line.substr(0, 9) == "language:") {
      Language = LangIdOfEnglishName(Trim(Line.substr(9)));
      continue;
    }
    const std::string_view Entry = Trim(Line);
    const size_t Dash = Entry.find(" - ");
    if (Language == 0 || Dash == 0 || Dash == std::string_view::npos) continue;
    const std::string_view Name = Entry.substr(0, Dash);
    if (Name.substr(0, 4) == "xkb:" || Name.find_first_of(" \t") != std::string_view::npos) continue;
    Engines.emplace_back(std::string(Name), Language);
  }
  return Engines;
}

void ResetKeyboardLayouts() {
  IbusState() = TIbus{};
#if QL_HAVE_XKB
  TXkb& X = XkbState();
  if (X.D) Xlib()->CloseDisplay(X.D);
  X.D = nullptr;
  X.Name.clear();
#endif
}

std::vector<uintptr_t> PlatformGetKeyboardLayoutList() {
  const std::vector<TSource> All = Sources(XkbDisplay());
  std::vector<uintptr_t> Handles;
  for (size_t I = 0; I < All.size(); ++I) Handles.push_back(HandleOf(All[I], I));
  return Handles;
}

uintptr_t PlatformGetKeyboardLayout() {
  TIbus& Bus = IbusNow();
  Display* D = XkbDisplay();
  const std::vector<TSource> All = Sources(D);
  if (Bus.Running && !Bus.Engines.empty()) {
    const std::string& Engine = IbusEngine(Bus);
    for (size_t I = 0; I < All.size(); ++I)
      if (!All[I].Engine.empty() && All[I].Engine == Engine) return HandleOf(All[I], I);
  }
  const int Group = D ? XkbCurrentGroup(D) : -1;
  for (size_t I = 0; I < All.size(); ++I)
    if (All[I].Engine.empty() && All[I].Group == Group) return HandleOf(All[I], I);
  return 0;
}

void PlatformActivateKeyboardLayout(uintptr_t Layout) {
  const size_t Index = (Layout >> 16) & 0xFFFF;
  TIbus& I = IbusNow();
  Display* D = XkbDisplay();
  const std::vector<TSource> All = Sources(D);
  if (Index == 0 || Index > All.size()) return;
  const TSource& Source = All[Index - 1];
  if (!Source.Engine.empty()) {
    if (Source.Engine != IbusEngine(I)) SetIbusEngine(I, Source.Engine);
    return;
  }
  // Leaving an input method for a layout group: IBus gets back the engine it had.
  if (I.Running && !I.StartEngine.empty()) {
    const std::string& Active = IbusEngine(I);
    const bool OnInputMethod =
        std::any_of(I.Engines.begin(), I.Engines.end(), [&](const auto& E) { return E.first == Active; });
    if (OnInputMethod && Active != I.StartEngine) SetIbusEngine(I, I.StartEngine);
  }
  if (D) XkbSetGroup(D, Source.Group);
}

}  // namespace ql
