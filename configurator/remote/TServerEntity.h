#pragma once
// The server the command window talks to and the tokens it holds for one login.

#include <QDateTime>
#include <QString>

struct TServerEntity {
  QString ServerAddress;  // host, optional port, optional path prefix; no scheme
  QString Login;          // sent as "client_id" when renewing
  QString AccessToken;
  QString RefreshToken;
  bool PasswordSaved = false;  // tokens are kept in the credential store between runs
  QDateTime TokenExpiry;       // UTC; the access token is renewed before use after this moment
};
