#pragma once

// What a device-grant caller does next: poll again after a delay, fetch a
// new code because the current one is due for rotation, or start over
// because the code has expired.

namespace vesk {

class DeviceGrantAction {
 public:
  enum class Kind { poll, rotate, restart };

  static DeviceGrantAction poll(double after) { return DeviceGrantAction(Kind::poll, after); }
  static DeviceGrantAction rotate() { return DeviceGrantAction(Kind::rotate, 0); }
  static DeviceGrantAction restart() { return DeviceGrantAction(Kind::restart, 0); }

  Kind kind() const { return kind_; }
  // The delay of poll, in seconds; 0 otherwise.
  double after() const { return after_; }

  // The same kind; two polls when their delays are equal as numbers.
  friend bool operator==(const DeviceGrantAction& a, const DeviceGrantAction& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::poll || a.after_ == b.after_);
  }

 private:
  DeviceGrantAction(Kind kind, double after) : kind_(kind), after_(after) {}

  Kind kind_;
  double after_;
};

}  // namespace vesk
