/*
 * Reads one secret from the first of its sources that has one: a named file, then a non-empty
 * environment variable, then the terminal, where a new password is typed twice and compared; it
 * also prints the warning for a password given as an argument.
 */
#include "CliSecrets.h"

#include "CliText.h"
#include "SecretFile.h"
#include "TerminalPassword.h"

#include <cstdio>

std::optional<QString> ReadSecret(const TSecretSource& source, QString& error) {
  error.clear();
  // A named file settles it alone: its text or its failure is returned even when the variable is
  // set, and no prompt follows.
  if (source.File) return ReadSecretFile(QString::fromStdString(*source.File), error);
  if (source.Variable) {
    const QString value = qEnvironmentVariable(source.Variable);
    if (!value.isEmpty()) return value;
  }
  if (source.Prompt.isEmpty()) return std::nullopt;
  const std::optional<QString> typed = ReadPasswordFromTerminal(source.Prompt);
  if (!typed || source.RepeatPrompt.isEmpty()) return typed;
  // A cancelled repeat gives no value, which differs from the first entry, so it too ends as a
  // mismatch.
  if (ReadPasswordFromTerminal(source.RepeatPrompt) != typed) {
    error = CliText("Пароли не совпадают");
    return std::nullopt;
  }
  return typed;
}

void WarnSecretInArguments(const std::string& where) {
  std::fprintf(stderr, "%s\n",
               CliText("Внимание: пароль в аргументе %1 виден другим пользователям в списке процессов; "
                       "надёжнее файл, переменная окружения или ввод с терминала (pemuctl --help)")
                   .arg(QString::fromStdString(where))
                   .toUtf8()
                   .constData());
}
