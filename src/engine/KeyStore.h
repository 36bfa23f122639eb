// The database key store: zuna.keys beside zuna.db. Every database has a random 256-bit key of
// its own; the key is kept only wrapped, once per user (a slot), under a key derived from that
// user's password with PBKDF2-HMAC-SHA256 and a fresh salt per slot (AES key wrap). The file also
// holds a few plain, non-secret values that the login dialog shows before anyone has logged in
// (the proposed login name, the country letter).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zuna {

class KeyStore {
public:
    static constexpr const char* kFileName = "zuna.keys";
    static constexpr int kKeyBytes = 32;
    // Plain values.
    static constexpr const char* kLoginName = "login-name";
    static constexpr const char* kCountry = "country";

    // An empty store for a folder.
    explicit KeyStore(std::string folder = {}) : folder_(std::move(folder)) {}

    static std::string pathIn(const std::string& folder);
    static bool existsIn(const std::string& folder);
    // The store of a folder; an empty store when the file is missing. EngineError when the file
    // is damaged or cannot be read.
    static KeyStore read(const std::string& folder);
    // Read, change and write the store of a folder under an exclusive lock, so that two programs
    // changing slots at once do not lose each other's change.
    static void update(const std::string& folder, const std::function<void(KeyStore&)>& change);

    // Writes the store to its folder: a temporary file, synced, renamed over zuna.keys; mode 0600.
    void write() const;
    // The same, to another path (a key file waiting for a re-key to finish).
    void writeTo(const std::string& path) const;

    const std::string& folder() const { return folder_; }
    bool empty() const { return slots_.empty(); }

    // --- slots
    bool hasSlot(const std::string& user) const { return slots_.count(user) > 0; }
    std::vector<std::string> users() const;
    // The database key from the user's slot, or nothing when there is no slot or the password is
    // not the one the slot was made with.
    std::optional<std::string> unwrap(const std::string& user, const std::string& password) const;
    // Makes (or replaces) the user's slot: the key wrapped under the password, a fresh salt.
    void setSlot(const std::string& user, const std::string& password, const std::string& key);
    void removeSlot(const std::string& user) { slots_.erase(user); }

    // --- plain values
    std::string value(const std::string& name) const;
    void setValue(const std::string& name, const std::string& v);

    // The cost of deriving a slot's wrapping key: at least kMinIterations, and at least enough
    // iterations for the given seconds of processor time on this machine (measured once).
    static constexpr int kMinIterations = 600000;
    static int standardIterations();
    // Tests of other parts may lower the cost of the slots they make (never the program).
    static void setIterationsForTests(int iterations);

private:
    struct Slot {
        int iterations = 0;
        std::string salt;     // bytes
        std::string wrapped;  // bytes
    };
    std::string folder_;
    std::map<std::string, Slot> slots_;
    std::map<std::string, std::string> values_;
};

// 32 random bytes from the system's generator.
std::string NewDatabaseKey();
// The key as SQLCipher takes a raw key: x'..64 hex digits..'.
std::string RawKeyLiteral(const std::string& key);

}  // namespace zuna
