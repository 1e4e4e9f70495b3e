#include "platform/error_message.h"

#include <new>

#include "platform/errors.h"

std::string ErrorMessage(std::exception_ptr error) noexcept
{
    // Building the message can itself run out of memory; then the short fixed text is
    // still there to show.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return "Out of memory";
        } catch (const AppError& e) {
            return e.Message();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown error";
        }
    } catch (...) {
        return {};
    }
}
