// One value, three ways to send it to a sensor: the configuration page's write, pemuctl write-settings and the
// remote composer. Row by row: where they agree, and where they differ on purpose (pemuctl writes any value its
// field holds, the remote device takes a narrower calibration and speed, the remote composer also sends 0).

#include "CliSettingsCommands.h"
#include "RemoteFrame.h"
#include "TCliOptions.h"
#include "TSettingsValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bool-backed enum, so each row's expectation compares directly with has_value() and with the
// bool results of parsing and composing, while the table reads as words.
enum TTaken : bool { Refused = false, Taken = true };

// A frequency-output sensor with firmware 1.55 whose every box is valid.
TSettingsTexts ValidPageTexts() {
  // Each row changes one box in a fresh copy of these texts. A refusal by the page can then come
  // only from that box, which the verdict's Field check below relies on.
  TSettingsTexts texts;
  texts.NetAddr = "7";
  texts.BaudRate = "19200";
  texts.FullTank = "4000";
  texts.EmptyTank = "100";
  texts.FreqOutFull = "2000";
  texts.FreqOutEmpty = "500";
  texts.TimeAveraging = "10";
  // The same password is passed to the remote composer below, so both paths work from the same
  // inputs.
  texts.DefaultPassword = "rudobexa";
  texts.SerialNumber = "12345678";
  return texts;
}

// Ties one setting's names across the three paths. It holds a pointer-to-member for the page's
// text box, the field the page's verdict names when it refuses, the key pemuctl takes as
// Key=value, and the remote setting the composer builds.
struct TEntryField {
  QString TSettingsTexts::*PageText;
  TSettingsField PageField;
  const char* CliField;
  TRemoteSetting RemoteSetting;
};

const TEntryField Address{&TSettingsTexts::NetAddr, TSettingsField::NetAddr, "Address", RemoteAddress};
// The CLI keys differ from the page's names for speed (BaudRate) and averaging (AverageTime). A
// row's value is sent to pemuctl as "<CliField>=<value>", for example "BaudRate=14400".
const TEntryField Speed{&TSettingsTexts::BaudRate, TSettingsField::BaudRate, "BaudRate", RemoteBaudRate};
const TEntryField FullTank{&TSettingsTexts::FullTank, TSettingsField::FullTank, "FullTank", RemoteFullTank};
const TEntryField EmptyTank{&TSettingsTexts::EmptyTank, TSettingsField::EmptyTank, "EmptyTank", RemoteEmptyTank};
const TEntryField FreqFull{&TSettingsTexts::FreqOutFull, TSettingsField::FreqOutFull, "FreqFull", RemoteFreqFull};
const TEntryField Averaging{&TSettingsTexts::TimeAveraging, TSettingsField::TimeAveraging, "AverageTime",
                            RemoteAveraging};

TEST(SettingsAgreementTest, PagePemuctlAndRemoteComposer_agreeExceptWhereTheyDifferOnPurpose) {
  // One row holds the three expected outcomes for one value. For example, "speed 0" is Refused by
  // the page but Taken by pemuctl and by the remote composer.
  struct Row {
    const char* name;
    const TEntryField& field;
    const char* value;
    TTaken page;
    TTaken pemuctl;
    TTaken remote;
  };
  const Row rows[] = {
      {"address 1", Address, "1", Taken, Taken, Taken},
      {"address 254", Address, "254", Taken, Taken, Taken},
      {"address 255, every sensor's", Address, "255", Refused, Refused, Refused},
      {"address 0: only the remote composer sends it", Address, "0", Refused, Refused, Taken},
      {"address not a number", Address, "7x", Refused, Refused, Refused},
      {"speed of the list", Speed, "19200", Taken, Taken, Taken},
      {"speed not in the list, below the fastest", Speed, "14400", Taken, Taken, Taken},
      {"speed above the fastest: not for a remote device", Speed, "230400", Taken, Taken, Refused},
      {"speed 0: the page wants one", Speed, "0", Refused, Taken, Taken},
      {"calibration at the remote limit", FullTank, "750000", Taken, Taken, Taken},
      {"calibration 800000: beyond the remote limit", FullTank, "800000", Taken, Taken, Refused},
      {"calibration of seven digits", EmptyTank, "9999999", Taken, Taken, Refused},
      {"calibration of eight digits: pemuctl writes it", EmptyTank, "10000000", Refused, Taken, Refused},
      {"calibration negative", EmptyTank, "-1", Refused, Refused, Refused},
      {"frequency bounds", FreqFull, "100", Taken, Taken, Taken},
      {"frequency below the output's range: pemuctl writes it", FreqFull, "99", Refused, Taken, Refused},
      {"frequency above it", FreqFull, "3001", Refused, Taken, Refused},
      {"averaging 200", Averaging, "200", Taken, Taken, Taken},
      {"averaging 0: the page wants 1 or more", Averaging, "0", Refused, Taken, Taken},
      {"averaging 201", Averaging, "201", Refused, Taken, Refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The texts are rebuilt on every pass, so a value written by an earlier row never reaches the
    // next one.
    TSettingsTexts texts = ValidPageTexts();
    // Writes the row's value through the pointer-to-member. For the "address not a number" row,
    // this replaces NetAddr "7" with "7x" and leaves every other box valid.
    texts.*row.field.PageText = QString::fromUtf8(row.value);
    const TSettingsVerdict verdict = TSettingsValidation::Check(texts);
    EXPECT_EQ(verdict.Record.has_value(), row.page) << verdict.Refusal.toStdString();
    // When the page refuses, the verdict must blame the box that was changed, not some other
    // field.
    if (!verdict.Record) {
      EXPECT_EQ(verdict.Field, row.field.PageField);
    }

    // Each row parses into a fresh record. addressGiven is an output this test does not check.
    ParamDUTWrite record;
    bool addressGiven = false;
    QString error;
    const bool parsed =
        ParseWriteFields({std::string(row.field.CliField) + "=" + row.value}, record, addressGiven, error);
    EXPECT_EQ(parsed, row.pemuctl) << error.toStdString();

    // The composer gets the row's value as text. Composed tells whether a command was built, and
    // Error explains why not.
    const TRemoteCommand composed = ComposeRemoteCommand(row.field.RemoteSetting, {row.value, -1}, "rudobexa");
    EXPECT_EQ(composed.Composed, row.remote) << composed.Error;
  }
}

// The address typed to reach a sensor: the command window's target and pemuctl --address take 0 as well.
TEST(SettingsAgreementTest, TargetAddress_commandWindowAndPemuctlAgree) {
  // The same address text goes to the command window's target check and to pemuctl's --address
  // option.
  struct Row {
    const char* address;
    TTaken commandWindow;
    TTaken pemuctl;
  };
  const Row rows[] = {
      {"0", Taken, Taken},
      {"254", Taken, Taken},
      {"255", Refused, Refused},
      {"-1", Refused, Refused},
      {"x", Refused, Refused},
      // The window's box takes digits only, so a sign never reaches its check.
      {"+7", Taken, Refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    // The serial number matches the one in ValidPageTexts. The window accepts the address only
    // when the returned Field is RemoteTargetOk.
    const TRemoteTarget target = CheckRemoteTarget(row.address, "12345678");
    EXPECT_EQ(target.Field == RemoteTargetOk, row.commandWindow) << target.Message;

    TCliOptions options;
    std::string error;
    // Only --address varies between rows. The command, port and option layout otherwise match an
    // accepted "info" call.
    const bool parsed = TCliOptions::Parse({"info", "--port", "/dev/x", "--address", row.address}, options, error);
    EXPECT_EQ(parsed, row.pemuctl) << error;
  }
}

}  // namespace
