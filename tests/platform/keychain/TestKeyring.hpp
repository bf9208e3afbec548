#pragma once

// The throw-away Secret Service keyring the Secret Service tests run
// against (tests/support/with-test-keyring.sh starts it), read and emptied
// with libsecret directly, beside the keychain under test.

#include <libsecret/secret.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/keychain/SecretServiceKeychain.hpp"

namespace vesk::testing {

// True inside the test keyring's session; Secret Service tests run only
// there (ctest runs them through the script).
inline bool insideTestSession() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
}

// What one stored item shows anyone who lists the keyring.
struct KeyringItem {
  std::string label;
  std::map<std::string, std::string> attributes;
  std::string secret;
};

namespace detail {
// Finds the items by schema name alone, whatever their attributes.
inline const SecretSchema& anyItemSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = platform::SecretServiceKeychain::schemaName;
    s.flags = SECRET_SCHEMA_NONE;
    return s;
  }();
  return schema;
}

inline GList* searchAll(SecretService* service, bool loadSecrets) {
  GHashTable* none = g_hash_table_new(g_str_hash, g_str_equal);
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                                    (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
  GList* items = secret_service_search_sync(service, &anyItemSchema(), none, flags, nullptr, nullptr);
  g_hash_table_unref(none);
  return items;
}
}  // namespace detail

// Every item of the keychain's schema in the keyring.
inline std::vector<KeyringItem> keyringItems() {
  std::vector<KeyringItem> result;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  if (!service) return result;
  GList* items = detail::searchAll(service, true);
  for (GList* entry = items; entry; entry = entry->next) {
    auto* item = static_cast<SecretItem*>(entry->data);
    KeyringItem found;
    gchar* label = secret_item_get_label(item);
    found.label = label ? label : "";
    g_free(label);
    GHashTable* attributes = secret_item_get_attributes(item);
    GHashTableIter it;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&it, attributes);
    while (g_hash_table_iter_next(&it, &name, &value)) {
      found.attributes.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    }
    g_hash_table_unref(attributes);
    if (SecretValue* secret = secret_item_get_secret(item)) {
      gsize size = 0;
      const gchar* bytes = secret_value_get(secret, &size);
      found.secret.assign(bytes, size);
      secret_value_unref(secret);
    }
    result.push_back(std::move(found));
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return result;
}

// Deletes every item of the keychain's schema, so each test starts empty.
inline void emptyKeyring() {
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
  if (!service) return;
  GList* items = detail::searchAll(service, false);
  for (GList* entry = items; entry; entry = entry->next) {
    secret_item_delete_sync(static_cast<SecretItem*>(entry->data), nullptr, nullptr);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
}

}  // namespace vesk::testing
