// The page host's posting gate on its own: which steps it asks, in which order, and whether the message goes.

#include "TPageHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers each step as told and records it.
class TScriptedHost final : public TPageHost {
 public:
  // Reported as the link state through LinkFacts. It is also what Post returns, so a closed link
  // fails the post as well.
  bool Open = true;
  bool AddressTaken = true;
  bool PasswordGiven = true;
  // Names of the steps in the order the gate called them, compared as a whole list.
  std::vector<std::string> Steps;
  // Ids of every message that reached Post.
  std::vector<int> Posted;

  // Only Open is filled; the other link facts keep their defaults.
  TLinkFacts LinkFacts() const override {
    TLinkFacts facts;
    facts.Open = Open;
    return facts;
  }
  bool AskPassword() override {
    Steps.push_back("password");
    return PasswordGiven;
  }
  bool Post(TDutMessage message) override {
    Steps.push_back("post");
    Posted.push_back(message.Id);
    return Open;
  }
  void ShowErrorHint(const QString&, QWidget*) override {}
  void SetStatusText(const QString&) override {}
  QString StatusText() const override { return {}; }
  int FirmwareLevel() const override { return 200; }
  QString SerialNumberText() const override { return {}; }
  QString FirmwareText() const override { return {}; }
  QString AddressText() const override { return {}; }
  QString SettingsPath() const override { return {}; }
  TInclinometerReadings InclinometerReadings() const override { return {}; }
  void SetFirmwareUpdateRunning(bool) override {}

 protected:
  // The gate calls this protected hook itself when a post needs the address.
  bool PostTypedAddress() override {
    Steps.push_back("address");
    return AddressTaken;
  }
};

// The link is checked first: with it closed no step runs at all. Address comes before password,
// and each refusal stops the gate before the next step. A step runs only when its flag is in
// Needs: "password without address" never asks for the address, although AddressTaken is false.
TEST(PostingGate, EachRefusingStep_stopsTheGateBeforeTheMessage) {
  struct TCase {
    const char* Name;
    unsigned Needs;
    bool Open, AddressTaken, PasswordGiven;
    std::vector<std::string> Steps;
    bool Posted;
  };
  const TCase cases[] = {
      {"link only", PostNeedsLink, true, false, false, {"post"}, true},
      {"no link", PostNeedsAddress | PostNeedsPassword, false, true, true, {}, false},
      {"address refused", PostNeedsAddress | PostNeedsPassword, true, false, true, {"address"}, false},
      {"password not given", PostNeedsAddress | PostNeedsPassword, true, true, false, {"address", "password"}, false},
      {"all given", PostNeedsAddress | PostNeedsPassword, true, true, true, {"address", "password", "post"}, true},
      {"password without address", PostNeedsPassword, true, false, true, {"password", "post"}, true},
  };
  for (const TCase& entry : cases) {
    SCOPED_TRACE(entry.Name);
    TScriptedHost host;
    host.Open = entry.Open;
    host.AddressTaken = entry.AddressTaken;
    host.PasswordGiven = entry.PasswordGiven;
    // The gate's result is the posting result, and false whenever a step stops it.
    EXPECT_EQ(host.PostGated(MakeDutMessage(WM_DUT_CLEAR_LOG), entry.Needs), entry.Posted);
    EXPECT_EQ(host.Steps, entry.Steps);
    // When the message goes, it goes exactly once and with its own id.
    EXPECT_EQ(host.Posted, entry.Posted ? std::vector<int>{WM_DUT_CLEAR_LOG} : std::vector<int>{});
  }
}

}  // namespace
