#include "cli/commands/problem_message.h"

#include <exception>
#include <new>

#include "cli/files/file_failure.h"
#include "cli/script_text/file_text.h"

namespace morvane::cli {

std::string DescribeCaughtException(const std::string& inputName) {
  const std::string prefix = "morvane-cli: ";
  try {
    throw;
  } catch (const RefusedText& refused) {
    return prefix + inputName + ':' + std::to_string(refused.where.line) + ':' +
           std::to_string(refused.where.column) + ": " + refused.what() + '\n';
  } catch (const Failure& failure) {
    return prefix + failure.what() + '\n';
  } catch (const std::bad_alloc&) {
    return prefix + "out of memory\n";
  } catch (const std::exception& unexpected) {
    return prefix + unexpected.what() + '\n';
  } catch (...) {
    return prefix + "an unexpected failure\n";
  }
}

}  // namespace morvane::cli
