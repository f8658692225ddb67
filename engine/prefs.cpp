#include "engine/prefs.h"

namespace sw {

int PrefsStore::getInt(const std::string& key, int fallback) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return fallback;
    }
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : fallback;
}

float PrefsStore::getFloat(const std::string& key, float fallback) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return fallback;
    }
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : fallback;
}

std::string PrefsStore::getString(const std::string& key, const std::string& fallback) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return fallback;
    }
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : fallback;
}

void PrefsStore::set(const std::string& key, Stored value) {
    values_[key] = value;
    changes_[key] = std::move(value);
}

void PrefsStore::deleteKey(const std::string& key) {
    values_.erase(key);
    changes_[key] = std::nullopt;
}

void PrefsStore::deleteAll() {
    for (const auto& [key, value] : values_) {
        changes_[key] = std::nullopt;
    }
    values_.clear();
}

void PrefsStore::save() {
    if (changes_.empty()) {
        return;
    }
    if (persist(changes_, false)) {
        changes_.clear();
        ++saveCount_;
    }
}

void PrefsStore::saveBeforeClosing() {
    if (!changes_.empty() && persist(changes_, true)) {
        changes_.clear();
        ++saveCount_;
    }
}

}  // namespace sw
