#include "server.h"

#include <httplib.h>

#include <functional>
#include <set>

#include "form.h"
#include "store.h"

namespace leaderboard {

namespace {

constexpr std::size_t kMaxTextField = 256;
constexpr std::size_t kMaxFacebookIDs = 500;
constexpr int kMaxLimit = 1000;

// The fields of one request, checked against what its path takes.
class Fields {
  public:
    explicit Fields(const Form& form) : form_(form) {}

    std::string text(const char* name, std::size_t longest = kMaxTextField) {
        const std::string* value = form_.find(name);
        if (value == nullptr) {
            fault("missing field \"" + std::string(name) + "\"");
            return "";
        }
        if (value->size() > longest) {
            fault("field \"" + std::string(name) + "\" is longer than " + std::to_string(longest) +
                  " bytes");
        }
        return *value;
    }
    std::string nonEmptyText(const char* name) {
        std::string value = text(name);
        if (error.empty() && value.empty()) {
            fault("field \"" + std::string(name) + "\" is empty");
        }
        return value;
    }
    int integer(const char* name) {
        const std::string* value = form_.find(name);
        if (value == nullptr) {
            fault("missing field \"" + std::string(name) + "\"");
            return 0;
        }
        auto number = parseInt32(*value);
        if (!number) {
            fault("field \"" + std::string(name) + "\" is not a whole number");
            return 0;
        }
        return *number;
    }
    int nonNegative(const char* name) {
        const int value = integer(name);
        if (error.empty() && value < 0) {
            fault("field \"" + std::string(name) + "\" is negative");
        }
        return value;
    }
    // Fields the path does not take (the development build's "test" is always allowed).
    void onlyThese(const std::set<std::string>& names) {
        for (const auto& [name, value] : form_.fields) {
            if (name != "test" && names.count(name) == 0) {
                fault("unknown field \"" + name + "\"");
            }
        }
    }

    std::string error;

  private:
    void fault(std::string why) {
        if (error.empty()) {
            error = std::move(why);
        }
    }
    const Form& form_;
};

std::vector<std::string> splitIds(const std::string& joined) {
    std::vector<std::string> ids;
    if (joined.empty()) {
        return ids;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = joined.find(',', start);
        ids.push_back(joined.substr(start, comma - start));
        if (comma == std::string::npos) {
            return ids;
        }
        start = comma + 1;
    }
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    std::unique_ptr<Store> store;
    httplib::Server http;
    int port = 0;

    using Handler = std::function<Outcome(Fields&)>;

    void route(const char* path, std::set<std::string> names, Handler handler) {
        http.Post(path, [this, names = std::move(names), handler = std::move(handler)](
                            const httplib::Request& request, httplib::Response& response) {
            Outcome outcome = answer(request, names, handler);
            response.status = outcome.status;
            response.set_content(outcome.body, outcome.status == 200 && !outcome.body.empty() &&
                                                       (outcome.body[0] == '[')
                                                   ? "application/json"
                                                   : "text/plain; charset=utf-8");
        });
    }

    Outcome answer(const httplib::Request& request, const std::set<std::string>& names,
                   const Handler& handler) {
        const std::string type = request.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
            return {400, "the body must be an application/x-www-form-urlencoded form"};
        }
        std::string why;
        auto form = parseForm(request.body, why);
        if (!form) {
            return {400, why};
        }
        Fields fields(*form);
        fields.onlyThese(names);
        if (!fields.error.empty()) {
            return {400, fields.error};
        }
        Outcome outcome = handler(fields);
        if (!fields.error.empty()) {
            return {400, fields.error};
        }
        return outcome;
    }

    void routes() {
        route("/players/add", {"facebookId", "name"}, [this](Fields& f) -> Outcome {
            const std::string id = f.nonEmptyText("facebookId");
            const std::string name = f.text("name");
            if (!f.error.empty()) {
                return {};
            }
            // Registers, or renames the player of a known id (until registration is checked).
            const PlayerOutcome player = store->createPlayer(id, name, "");
            return player.status == 409 ? store->updatePlayer(player.id, name, "")
                                        : Outcome{player.status, player.body};
        });
        auto score = [this](bool force) {
            return [this, force](Fields& f) -> Outcome {
                const int player = f.integer("playerID");
                const std::string game = f.nonEmptyText("gameID");
                const int level = f.nonNegative("level");
                const int points = f.nonNegative("score");
                const int stars = f.nonNegative("stars");
                return f.error.empty() ? store->addScore(player, game, level, points, stars, force)
                                       : Outcome{};
            };
        };
        const std::set<std::string> scoreFields = {"playerID", "gameID", "level", "score", "stars"};
        route("/players/add_score", scoreFields, score(false));
        route("/players/set_score", scoreFields, score(true));
        route("/players/get_scores", {"playerID", "gameID"}, [this](Fields& f) -> Outcome {
            const int player = f.integer("playerID");
            const std::string game = f.nonEmptyText("gameID");
            return f.error.empty() ? store->getScores(player, game) : Outcome{};
        });
        route("/players/get_scores_with_ranking", {"playerID", "gameID"},
              [this](Fields& f) -> Outcome {
                  const int player = f.integer("playerID");
                  const std::string game = f.nonEmptyText("gameID");
                  return f.error.empty() ? store->getScoresWithRanking(player, game) : Outcome{};
              });
        route("/levels/get_leaderboard", {"gameID", "level", "limit"},
              [this](Fields& f) -> Outcome {
                  const std::string game = f.nonEmptyText("gameID");
                  const int level = f.nonNegative("level");
                  const int limit = f.nonNegative("limit");
                  if (!f.error.empty()) {
                      return {};
                  }
                  if (limit > kMaxLimit) {
                      return {400, "field \"limit\" is over " + std::to_string(kMaxLimit)};
                  }
                  return store->getLeaderboard(game, level, limit);
              });
        route("/levels/get_max_level_FB", {"gameID", "facebookIDs"}, [this](Fields& f) -> Outcome {
            const std::string game = f.nonEmptyText("gameID");
            // A friend list is long by nature: each id is held to the field limit.
            const std::vector<std::string> ids =
                splitIds(f.text("facebookIDs", kMaxFacebookIDs * (kMaxTextField + 1)));
            if (!f.error.empty()) {
                return {};
            }
            if (ids.size() > kMaxFacebookIDs) {
                return {400, "more than " + std::to_string(kMaxFacebookIDs) + " ids"};
            }
            for (const std::string& id : ids) {
                if (id.empty() || id.size() > kMaxTextField) {
                    return {400, "field \"facebookIDs\" holds an empty or overlong id"};
                }
            }
            return store->getMaxLevels(game, ids);
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (response.body.empty()) {
                response.set_content(response.status == 413   ? "the request is too large"
                                     : response.status == 404 ? "no such path"
                                                              : "bad request",
                                     "text/plain; charset=utf-8");
            }
        });
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
                response.status = 500;
                response.set_content("internal fault", "text/plain; charset=utf-8");
            });
    }
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

Server::~Server() = default;

bool Server::open(std::string& error) {
    impl_->store = Store::open(impl_->options.database, error);
    if (!impl_->store) {
        return false;
    }
    impl_->http.set_payload_max_length(impl_->options.maxRequestBytes);
    impl_->http.set_tcp_nodelay(true);
    if (!impl_->options.allowOrigin.empty()) {
        // The client's form posts are simple requests: the one header is all a browser asks.
        impl_->http.set_default_headers(
            {{"Access-Control-Allow-Origin", impl_->options.allowOrigin}, {"Vary", "Origin"}});
    }
    impl_->http.set_read_timeout(10, 0);
    impl_->http.set_write_timeout(10, 0);
    impl_->routes();
    if (impl_->options.port == 0) {
        impl_->port = impl_->http.bind_to_any_port(impl_->options.host);
    } else if (impl_->http.bind_to_port(impl_->options.host, impl_->options.port)) {
        impl_->port = impl_->options.port;
    } else {
        impl_->port = -1;
    }
    if (impl_->port <= 0) {
        error =
            "cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port);
        return false;
    }
    return true;
}

int Server::port() const {
    return impl_->port;
}

void Server::run() {
    impl_->http.listen_after_bind();
}

void Server::stop() {
    impl_->http.stop();
}

bool Server::running() const {
    return impl_->http.is_running();
}

}  // namespace leaderboard
