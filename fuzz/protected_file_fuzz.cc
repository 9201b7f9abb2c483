// Fuzz target: arbitrary bytes opened as a protected file with key files, its sender's DN
// read and its key check block compared. The seeds are files signed with the keys below (test
// keys made for this target alone), so mutations reach the layout, the content and the digest
// check. Nothing may crash, leak, leave errors queued or leave an output behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "container/open.h"
#include "fuzz_temp.h"

using namespace quervik;

namespace {

constexpr const char* kCentreKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIICdwIBADANBgkqhkiG9w0BAQEFAASCAmEwggJdAgEAAoGBAMSKIwkOWSP9wBgu\n"
    "bWjPrKL6FBJ1lL7AfScGgo1UKFC6iNGeX7Ig0UvuCkP/LFmmK9/6bo6QIbTQTtgs\n"
    "nRQ4M8MKlRpc2LGmAi07CWZeRkiEVIcX1ve5JrG1ti3POaUIAeyIu1VYUXQomhz9\n"
    "k3YjWBbnwkm82+3yZVcXum05F1p9AgMBAAECgYEApGWzxqh00dE4dEGpjOlhy3WJ\n"
    "gqNNx301coZUf6ksi9JsDYL/Iv2mdG/psFTqoRaJTrGo9qEDQL6ZpOM0hSw5xmst\n"
    "7XByvlEqTvUrvwKLRjbz3m3vE4912UtnSQn0cxFweOCj9zUy+p6erUqQuEoyOrqi\n"
    "NUePg5PVKMisKhBJugECQQD6kqmsEoSBWUor7BGsdOv92r8heHkqH1/5tB+esOgx\n"
    "AOwXouDcI4eqOTZpWyITodHPVnHAW8LGlQQMpbBp/ECBAkEAyMvg8uY1WBAuIV2w\n"
    "1KULieEzAJzP4y2z0yPb3sHKNdjrGrsaqcaKxxB4n+6fsOamiwo4NNDswF/RkOgu\n"
    "4P4b/QJAZ9q/3mTybJYwitHWZW80nMu8akf/mDjW060XafOS2TSzpfxJTJShVylN\n"
    "Zw9xqUdpqZD/pqWhriL3QbKu0s7NgQJBAIs/4GNyxKGqruMSv1PolWTsGNue5Ahv\n"
    "JFsTbiJAEERhh0HFacs9VfaQ9KYs7O/YNL0NvEbccKNEj+fHLON5Nd0CQEkeH0yX\n"
    "eoNp69ZFN1MeAM6KUW8CJVbrIUJp2RKOyrgd9/bhyHVuHHUpvJbhpjyNMi9a7DlM\n"
    "FG1j0bwun9u/rVQ=\n"
    "-----END PRIVATE KEY-----\n";
constexpr const char* kHospitalCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIICKjCCAZOgAwIBAgIUDRxi5yPFuUrLq79ayXv0bEisBhEwDQYJKoZIhvcNAQEL\n"
    "BQAwJjELMAkGA1UEBhMCQ1oxFzAVBgNVBAMMDkZ1enogTmVtb2NuaWNlMCAXDTI2\n"
    "MTIwNjA5MDEyOVoYDzIxMjYxMTEyMDkwMTI5WjAmMQswCQYDVQQGEwJDWjEXMBUG\n"
    "A1UEAwwORnV6eiBOZW1vY25pY2UwgZ8wDQYJKoZIhvcNAQEBBQADgY0AMIGJAoGB\n"
    "ANr69ZA0yg5Qvx3TQtV1ZuQaiWZEmQXxyuAZCvunS7umdkWav9sgnLa5uk+AHpdJ\n"
    "1rvmf8O3OxwIFWNERUoLiMNAtIblV0xdd0fZsKhbzVXXWA/LRdxM59HU5sy7PbUT\n"
    "FnAN4U7NqYRvAoO5i22Aq+FmmNXNe+z3uzcJtg2UasSJAgMBAAGjUzBRMB0GA1Ud\n"
    "DgQWBBSiK8AeHtnHUx/ZagGevT4GHrwf3TAfBgNVHSMEGDAWgBSiK8AeHtnHUx/Z\n"
    "agGevT4GHrwf3TAPBgNVHRMBAf8EBTADAQH/MA0GCSqGSIb3DQEBCwUAA4GBAFL8\n"
    "vFyJeFo8aOt3A8xZb7+aB1xkqVz1zhticQlNNDFhkTP7rGJha25qkRwzAVIJS6Aq\n"
    "cSE0ADpTTNFNc7k/4Wf19zxn81hIrajPnVVCqFnUPX8vkeiCR926G8oY9n+OPs9z\n"
    "E40P4PW2AESrJYz+ZuPR/XvymXjVMJyqYI4nIq5C\n"
    "-----END CERTIFICATE-----\n";

}  // namespace

QUERVIK_FUZZ_TARGET(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::tempPath("protected", true), input = dir + "/input.bin",
                           output = dir + "/plain.txt", centreKey = dir + "/centre.pem",
                           hospitalCertificate = dir + "/hospital.crt";
  static const bool keysWritten =
      (fuzz::writeFile(centreKey, kCentreKey), fuzz::writeFile(hospitalCertificate, kHospitalCertificate), true);
  (void)keysWritten;
  fuzz::writeFile(input, fuzz::text(data, size));
  int rc = openProtectedFile(input.c_str(), output.c_str(), nullptr, centreKey.c_str(), -1,
                             hospitalCertificate.c_str(), -1, 1, nullptr);
  // Success only on a file whose digest was signed, and then the plaintext is there.
  if (rc == 0) {
    if (::access(output.c_str(), F_OK) != 0) std::abort();
    ::unlink(output.c_str());
  } else if (::access(output.c_str(), F_OK) == 0) {
    std::abort();  // a failed opening left an output
  }
  if (std::optional<std::string> dn = protectedFileDn(input.c_str())) {
    for (char c : *dn)
      if (c < 0x20 || c > 0x7E) std::abort();
  }
  FILE* in = size > 0 ? std::fopen(input.c_str(), "rb") : nullptr;
  if (in) {
    (void)checkHashKeyBlock(in, data, static_cast<int32_t>(size < 128 ? size : 128), centreKey.c_str(), -1,
                            nullptr);
    std::fclose(in);
  }
}
