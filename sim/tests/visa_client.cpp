#include "visa_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>

namespace {

template <typename Fn> void bind(void *lib, const char *name, Fn &fn, bool &ok) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  ok = ok && fn != nullptr;
}

VisaLibrary load() {
  VisaLibrary v;
  void *lib = dlopen(VARNELO_SIM_VISA_PATH, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    return v;
  }
  bool ok = true;
  bind(lib, "viOpenDefaultRM", v.openDefaultRM, ok);
  bind(lib, "viOpen", v.open, ok);
  bind(lib, "viClose", v.close, ok);
  bind(lib, "viSetAttribute", v.setAttribute, ok);
  bind(lib, "viSetBuf", v.setBuf, ok);
  bind(lib, "viClear", v.clear, ok);
  bind(lib, "viWrite", v.write, ok);
  bind(lib, "viRead", v.read, ok);
  v.loaded = ok;
  return v;
}

} // namespace

const VisaLibrary &visa() {
  static const VisaLibrary lib = load();
  return lib;
}

Session::Session(const std::string &resource) {
  if (!visa().loaded || visa().openDefaultRM(&rm_) != VI_SUCCESS) {
    return;
  }
  openStatus_ = visa().open(rm_, resource.c_str(), VI_NULL, 0, &vi_);
  if (openStatus_ < 0) {
    vi_ = 0;
    return;
  }
  textMode();
  timeout(2000);
}

Session::~Session() {
  if (rm_ != 0) {
    visa().close(rm_);
  }
}

void Session::textMode() {
  visa().setAttribute(vi_, VI_ATTR_TERMCHAR_EN, 1);
  visa().setAttribute(vi_, VI_ATTR_TERMCHAR, '\n');
  visa().setAttribute(vi_, VI_ATTR_SUPPRESS_END_EN, 1);
}

void Session::binaryMode() {
  visa().setAttribute(vi_, VI_ATTR_TERMCHAR_EN, 0);
  visa().setAttribute(vi_, VI_ATTR_SUPPRESS_END_EN, 0);
}

void Session::timeout(ViUInt32 ms) { visa().setAttribute(vi_, VI_ATTR_TMO_VALUE, ms); }

ViStatus Session::send(const std::string &line) {
  const std::string text = line + "\n";
  ViUInt32 sent = 0;
  return visa().write(vi_, reinterpret_cast<const unsigned char *>(text.data()), static_cast<ViUInt32>(text.size()),
                      &sent);
}

Session::Read Session::read(ViUInt32 count) {
  std::string buf(count, '\0');
  ViUInt32 got = 0;
  const ViStatus status = visa().read(vi_, reinterpret_cast<unsigned char *>(buf.data()), count, &got);
  buf.resize(got);
  return {status, buf};
}

std::string Session::query(const std::string &command) {
  visa().clear(vi_);
  send(command);
  Read r = read(1024);
  if (r.status != VI_SUCCESS_TERM_CHAR || r.bytes.empty() || r.bytes.back() != '\n') {
    return "<" + std::to_string(r.status) + ">";
  }
  r.bytes.pop_back();
  return r.bytes;
}

double Session::number(const std::string &command) { return std::atof(query(command).c_str()); }

Session::Block Session::block(const std::string &command) {
  Block b;
  visa().clear(vi_);
  binaryMode();
  send(command);
  const Read start = read(2);
  const char digits = start.bytes.size() == 2 ? start.bytes[1] : '\0';
  if (start.bytes.size() == 2 && start.bytes[0] == '#' && digits >= '1' && digits <= '9') {
    const Read count = read(static_cast<ViUInt32>(digits - '0'));
    const auto length = static_cast<std::size_t>(std::strtoull(count.bytes.c_str(), nullptr, 10));
    while (b.data.size() < length) {
      const Read chunk = read(static_cast<ViUInt32>(std::min<std::size_t>(length - b.data.size(), 1u << 20)));
      if (chunk.bytes.empty()) {
        break;
      }
      b.data.insert(b.data.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    b.ok = b.data.size() == length && read(1).bytes == "\n";
  }
  textMode();
  return b;
}
