#pragma once

class PaperReaderScheme;
class QWebEngineProfile;

// The web profile every paper reader page shares: kept off the record,
// serving the pages' own folders through PaperReaderScheme and refusing
// every request to any other address, so a page reads nothing but its own
// folder and reaches no network. Made by the first reader view; lives until
// the application object goes.
namespace PaperReaderProfile {

QWebEngineProfile *profile();
PaperReaderScheme *scheme();

} // namespace PaperReaderProfile
