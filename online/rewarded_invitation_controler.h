#pragma once

#include <optional>
#include <string>

// A local calendar date and time, as written in the saved day keys: "MM/dd/yyyy HH:mm:ss"
// (invariant culture), e.g. "05/04/2026 00:00:00".
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    static LocalDateTime fromEpoch(long long epochSeconds);  // in the device's time zone
    // Reads the invariant text (one- or two-digit month, day and hour, as the culture's parser
    // takes them); none for anything else or a date that does not exist.
    static std::optional<LocalDateTime> parse(const std::string& text);
    std::string text() const;
    LocalDateTime midnight() const;
    LocalDateTime nextDay() const;  // the same time one calendar day later
    bool operator<(const LocalDateTime& other) const;
    bool operator==(const LocalDateTime& other) const = default;
};

// A once-a-day mark in the saved data for one kind of social action ("I" invitations, "S"
// shares): whether it has counted today. The mark clears at the first start after the saved
// midnight.
class RewardedInvitationControler {
  public:
    explicit RewardedInvitationControler(std::string keySufix);

    void Init();
    void RefreshDay();
    bool IsRewardAvaiableToday() const;
    void CheckInvitation();
    void DeleteStoreKeys();

    const std::string& sufix() const { return sufix_; }

  private:
    bool IsFirstInstalation() const;
    std::optional<LocalDateTime> SavedDate() const;
    bool IsNextDay() const;
    void LoadDefaultStoreKeys();
    void UpdateDate();
    void ResetAvaiableVideos();
    std::string dayKey() const { return sufix_ + "SavedDay"; }
    std::string markKey() const { return sufix_ + "IsRewardAvaiableToday"; }

    std::string sufix_;
};
