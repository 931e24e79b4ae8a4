#pragma once
// Passwords for pemuctl from where other users of the machine cannot read them: a file of the user's own, an
// environment variable, or the terminal without echo. An argument shows in the process list of every user.

#include <QString>

#include <optional>
#include <string>

// Where one secret may come from, in this order.
struct TSecretSource {
  std::optional<std::string> File;  // named by an option; read only when no one else may read or change it
  const char* Variable = nullptr;   // the environment variable, when set and not empty
  QString Prompt;                   // typed at the terminal; empty: never asked
  QString RepeatPrompt;             // typed again and compared (a new password); empty: asked once
};

// The secret from the first source that has one; nothing when none has one (`error` empty) or a source failed
// (the reason in `error`).
std::optional<QString> ReadSecret(const TSecretSource& source, QString& error);

// The warning on stderr for a password given as the argument `where` ("--password").
void WarnSecretInArguments(const std::string& where);
