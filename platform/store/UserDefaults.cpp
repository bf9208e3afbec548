#include "platform/store/UserDefaults.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/AtomicFile.hpp"
#include "platform/store/Bundle.hpp"

namespace vesk::platform {

namespace {

constexpr std::string_view appleLanguagesKey = "AppleLanguages";

// A suite file is small; one larger than this is not read (and counts as
// damaged), and a change that would make it larger fails.
constexpr std::size_t maxSuiteFileSize = std::size_t{4} << 20;

// What a suite's file holds, as read.
struct StoredSuite {
  enum class State {
    missing,     // no file: an empty suite
    unreadable,  // there but not read (no permission, not a regular file, an I/O error)
    damaged,     // read, but not a property list holding a dictionary (or too large to read)
    read,
  };
  State state = State::missing;
  PropertyListValue::Dictionary values;  // empty unless read
};

StoredSuite readSuite(const std::filesystem::path& path) {
  const auto bytes = readRegularFile(path, maxSuiteFileSize);
  if (!bytes) {
    switch (bytes.error()) {
      case FileReadFailure::missing: return {StoredSuite::State::missing, {}};
      case FileReadFailure::tooLarge: return {StoredSuite::State::damaged, {}};
      case FileReadFailure::notRegularFile:
      case FileReadFailure::unreadable: return {StoredSuite::State::unreadable, {}};
    }
  }
  auto values = parsePropertyListDictionary(*bytes);
  if (!values) return {StoredSuite::State::damaged, {}};
  return {StoredSuite::State::read, std::move(*values)};
}

// Holds an exclusive flock on the suite's lock file while alive.
class SuiteLock {
 public:
  explicit SuiteLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::filesystem::filesystem_error("open", path, std::error_code(errno, std::generic_category()));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd_);
      throw std::filesystem::filesystem_error("flock", path, std::error_code(saved, std::generic_category()));
    }
  }
  SuiteLock(const SuiteLock&) = delete;
  SuiteLock& operator=(const SuiteLock&) = delete;
  ~SuiteLock() { ::close(fd_); }  // closing releases the lock

 private:
  int fd_ = -1;
};

std::string languageTagFromLocaleName(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::string tag(name);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

}  // namespace

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  const auto value = object(key);
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
  const auto value = object(key);
  if (!value || !value->asArray()) return std::nullopt;
  std::vector<std::string> result;
  for (const auto& item : *value->asArray()) {
    if (!item.asString()) return std::nullopt;
    result.push_back(*item.asString());
  }
  return result;
}

const std::shared_ptr<UserDefaults>& UserDefaults::standard() {
  static const std::shared_ptr<UserDefaults> instance = [] {
    const auto identifier = Bundle::main()->identifier();
    if (!identifier) return std::make_shared<FileUserDefaults>("", std::nullopt);
    return std::make_shared<FileUserDefaults>(*identifier);
  }();
  return instance;
}

std::vector<std::string> preferredLanguagesFromEnvironment() {
  std::vector<std::string> languages;
  const auto variable = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(name);
    if (!locale.empty()) break;
  }
  // LANGUAGE lists the languages in order, but, as in gettext, only outside
  // the C locale.
  const std::string localeTag = languageTagFromLocaleName(locale);
  std::string_view list = variable("LANGUAGE");
  if (!list.empty() && (locale.empty() || !localeTag.empty())) {
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string tag = languageTagFromLocaleName(list.substr(0, colon));
      if (!tag.empty()) languages.push_back(tag);
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (!languages.empty()) return languages;
  }
  if (!localeTag.empty()) languages.push_back(localeTag);
  return languages;
}

FileUserDefaults::FileUserDefaults(std::string suiteName)
    : FileUserDefaults(std::move(suiteName), defaultsDirectory()) {}

FileUserDefaults::FileUserDefaults(std::string suiteName, std::optional<std::filesystem::path> directory)
    : suiteName_(std::move(suiteName)) {
  if (directory && isUsableSuiteName(suiteName_)) {
    filePath_ = *directory / (suiteName_ + ".plist");
    lockPath_ = *directory / (suiteName_ + ".lock");
    values_ = readSuite(*filePath_).values;
  }
}

std::optional<std::filesystem::path> FileUserDefaults::defaultsDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "vesk" / "defaults";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".config" / "vesk" / "defaults";
  }
  return std::nullopt;
}

bool FileUserDefaults::isUsableSuiteName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

std::optional<PropertyListValue> FileUserDefaults::object(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    if (const auto it = values_.find(std::string(key)); it != values_.end()) return it->second;
  }
  if (key == appleLanguagesKey) {
    const auto languages = preferredLanguagesFromEnvironment();
    if (languages.empty()) return std::nullopt;
    return PropertyListValue(PropertyListValue::Array(languages.begin(), languages.end()));
  }
  return std::nullopt;
}

bool FileUserDefaults::set(std::string_view key, PropertyListValue value) {
  const std::string name(key);
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(name, value);
  return store(name, std::nullopt, std::move(value));
}

bool FileUserDefaults::remove(std::string_view key) {
  const std::string name(key);
  std::lock_guard lock(mutex_);
  values_.erase(name);
  return store(name, std::nullopt, std::nullopt);
}

bool FileUserDefaults::compareAndSet(std::string_view key, const std::optional<PropertyListValue>& expected,
                                     std::optional<PropertyListValue> value) {
  const std::string name(key);
  std::lock_guard lock(mutex_);
  if (!filePath_) {
    if (lookup(values_, name) != expected) return false;
    assign(values_, name, std::move(value));
    return false;
  }
  return store(name, Expectation{expected}, std::move(value));
}

std::optional<PropertyListValue> FileUserDefaults::lookup(const PropertyListValue::Dictionary& values,
                                                          const std::string& key) {
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void FileUserDefaults::assign(PropertyListValue::Dictionary& values, const std::string& key,
                              std::optional<PropertyListValue> value) {
  if (value) {
    values.insert_or_assign(key, std::move(*value));
  } else {
    values.erase(key);
  }
}

bool FileUserDefaults::store(const std::string& key, const std::optional<Expectation>& expected,
                             std::optional<PropertyListValue> value) {
  if (!filePath_) return false;
  try {
    std::filesystem::create_directories(filePath_->parent_path());
    SuiteLock suiteLock(*lockPath_);
    // Start from what is on disk now, so keys that other writers stored since
    // this suite was opened survive.
    StoredSuite stored = readSuite(*filePath_);
    // A file that is there but cannot be read may hold anything: it is never
    // replaced.
    if (stored.state == StoredSuite::State::unreadable) return false;
    if (expected && lookup(stored.values, key) != expected->value) {
      values_ = std::move(stored.values);
      return false;
    }
    PropertyListValue::Dictionary merged = stored.values;
    assign(merged, key, std::move(value));
    if (merged == stored.values) {
      // Writing would change nothing the file holds (a damaged file is left
      // as it is until a change has something to store).
      values_ = std::move(merged);
      return true;
    }
    const std::string bytes = binaryPropertyList(PropertyListValue(merged));
    if (bytes.size() > maxSuiteFileSize) return false;
    if (stored.state == StoredSuite::State::damaged) keepAside(*filePath_);
    writeFileAtomically(*filePath_, bytes);
    values_ = std::move(merged);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vesk::platform
