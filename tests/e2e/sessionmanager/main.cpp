/* A minimal X session manager for the end-to-end tests: a desktop's logout as the program
 * meets it. Clients register; the test then asks them to save themselves as a logout does and
 * to die, and reads what they answered.
 *
 * Commands on standard input, one a line:
 *   save   SaveYourself to every client: both local and global state, shutdown, no interaction
 *   die    Die to every client
 * Events on standard output, one a line:
 *   SESSION_MANAGER=<ids>   first line: the address to hand to clients
 *   registered              a client registered
 *   done 1|0                a client finished saving; 0 when it reports a failure
 *   closed                  a client closed its connection
 *
 * Connections are authenticated with a fresh MIT-MAGIC-COOKIE-1 written to the ICE authority
 * file ($ICEAUTHORITY, else $HOME/.ICEauthority), so only this user's programs can connect. */

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Sizes the fixed tables: the listener count is checked against MaxListeners in main, and
// connections and clients each hold up to 16, a free slot being NULL.
enum { MaxListeners = 16, MaxConnections = 16, CookieLength = 16 };

// Accepted ICE connections, polled in main; a slot is cleared when its connection closes.
static IceConn connections[MaxConnections];
// Registered clients, the ones save and die reach; an ICE connection whose client never registered
// has no entry here.
static SmsConn clients[MaxConnections];

static void say(const char *line)
{
    // Flushing after each line lets the test, reading through a pipe, see every event as it
    // happens.
    printf("%s\n", line);
    fflush(stdout);
}

static void forgetClient(SmsConn client)
{
    for (int i = 0; i < MaxConnections; ++i)
        if (clients[i] == client)
            clients[i] = NULL;
}

static Status registerClient(SmsConn client, SmPointer data, char *previousId)
{
    (void)data;
    // previousId belongs to the callback and is freed; a fresh ID is generated every time, so
    // earlier IDs are never reused.
    free(previousId);
    char *id = SmsGenerateClientID(client);
    if (!id)
        return 0;
    SmsRegisterClientReply(client, id);
    free(id);
    // With all 16 client slots taken, the client is still registered and reported but never
    // receives save or die.
    for (int i = 0; i < MaxConnections; ++i)
        if (!clients[i]) {
            clients[i] = client;
            break;
        }
    say("registered");
    return 1;
}

static void interactRequest(SmsConn client, SmPointer data, int dialogType)
{
    (void)data;
    (void)dialogType;
    // Interaction is granted at once, though the save command asks for none.
    SmsInteract(client);
}

static void interactDone(SmsConn client, SmPointer data, Bool cancelShutdown)
{
    (void)client;
    (void)data;
    say(cancelShutdown ? "interact-done cancel" : "interact-done");
}

// Save requests a client starts on its own are ignored; only the test's save command starts a
// save.
static void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
}

static void saveYourselfPhase2Request(SmsConn client, SmPointer data)
{
    (void)data;
    // Phase two is granted at once, as no other client has to finish first here.
    SmsSaveYourselfPhase2(client);
}

static void saveYourselfDone(SmsConn client, SmPointer data, Bool success)
{
    (void)data;
    say(success ? "done 1" : "done 0");
    // SaveComplete is sent right after each report, ending the save round for that client.
    SmsSaveComplete(client);
}

static void closeConnection(SmsConn client, SmPointer data, int count, char **reasons)
{
    (void)data;
    SmFreeReasons(count, reasons);
    // The ICE connection is fetched before SmsCleanUp, which releases the client's SmsConn.
    IceConn ice = SmsGetIceConnection(client);
    forgetClient(client);
    SmsCleanUp(client);
    // Clearing the connection slot is what processConnection checks to know the connection is
    // already gone.
    for (int i = 0; i < MaxConnections; ++i)
        if (connections[i] == ice)
            connections[i] = NULL;
    // Closing without shutdown negotiation ends the connection at once instead of asking the peer
    // first.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    say("closed");
}

static void setProperties(SmsConn client, SmPointer data, int count, SmProp **properties)
{
    (void)client, (void)data;
    // Properties are freed and never stored, so getProperties below always answers with none.
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    free(properties);
}

static void deleteProperties(SmsConn client, SmPointer data, int count, char **names)
{
    (void)client, (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void getProperties(SmsConn client, SmPointer data)
{
    (void)data;
    SmsReturnProperties(client, 0, NULL);
}

static Status newClient(SmsConn client, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                        char **failureReason)
{
    (void)client, (void)data, (void)failureReason;
    // Every callback is set and named in the mask; returning 1 accepts the client.
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

/* One cookie for every listener and both protocols, in the authority file and in ICE's table. */
static int setUpAuthentication(int count, IceListenObj *listeners)
{
    // Static, with room for two protocols per listener; main refuses more than MaxListeners
    // listeners, so n stays in range.
    static IceAuthDataEntry entries[2 * MaxListeners];
    static const char *protocols[] = {"ICE", "XSMP"};
    char *cookie = IceGenerateMagicCookie(CookieLength);
    const char *path = IceAuthFileName();
    if (!cookie || !path)
        return 0;
    // Truncating replaces the whole authority file with these entries; mode 0600 keeps it readable
    // by this user alone.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file)
        return 0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        char *networkId = IceGetListenConnectionString(listeners[i]);
        for (int p = 0; p < 2; ++p) {
            // Each listener gets one entry per protocol, all carrying the same cookie: in the file
            // for clients, and in entries for ICE's own check.
            IceAuthFileEntry fileEntry = {
                (char *)protocols[p], 0, (char *)"", networkId, (char *)"MIT-MAGIC-COOKIE-1", CookieLength, cookie};
            if (!IceWriteAuthFileEntry(file, &fileEntry)) {
                fclose(file);
                return 0;
            }
            entries[n].protocol_name = (char *)protocols[p];
            entries[n].network_id = networkId;
            entries[n].auth_name = (char *)"MIT-MAGIC-COOKIE-1";
            entries[n].auth_data_length = CookieLength;
            entries[n].auth_data = cookie;
            ++n;
        }
    }
    if (fclose(file) != 0)
        return 0;
    // ICE's table is set only after the file is written and closed, so a failed write leaves
    // authentication unset and main exits.
    IceSetPaAuthData(n, entries);
    return 1;
}

static void tellClients(const char *command)
{
    for (int i = 0; i < MaxConnections; ++i) {
        if (!clients[i])
            continue;
        // save asks for both local and global state, with shutdown true, no interaction and fast
        // false; any other line is ignored.
        if (strcmp(command, "save") == 0)
            SmsSaveYourself(clients[i], SmSaveBoth, True, SmInteractStyleNone, False);
        else if (strcmp(command, "die") == 0)
            SmsDie(clients[i]);
    }
}

static void acceptConnection(IceListenObj listener)
{
    IceAcceptStatus status;
    // A failed accept is dropped; the listener is polled again in the next round.
    IceConn ice = IceAcceptConnection(listener, &status);
    if (!ice)
        return;
    for (int i = 0; i < MaxConnections; ++i)
        if (!connections[i]) {
            connections[i] = ice;
            return;
        }
    // With no free slot, the new connection is closed at once.
    IceCloseConnection(ice);
}

static void processConnection(int i)
{
    IceConn ice = connections[i];
    IceProcessMessagesStatus status = IceProcessMessages(ice, NULL, NULL);
    // The close-connection callback may have run inside IceProcessMessages and closed ice, so the
    // slot is checked before ice is used again.
    if (!connections[i])
        return; /* closed by its client's close-connection message */
    // An I/O error, or a rejected or failed connection setup, closes the connection here and is
    // reported like a client's own close.
    if (status == IceProcessMessagesIOError || IceConnectionStatus(ice) == IceConnectRejected ||
        IceConnectionStatus(ice) == IceConnectIOError) {
        connections[i] = NULL;
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
        say("closed");
    }
}

int main(void)
{
    char error[256];
    if (!SmsInitialize("quillory-tests", "1", newClient, NULL, NULL, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = NULL;
    // More listeners than MaxListeners would overflow the poll array and the authentication
    // entries, so that counts as an error.
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count > MaxListeners) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    if (!setUpAuthentication(count, listeners)) {
        fprintf(stderr, "cannot write the ICE authority file %s\n", IceAuthFileName());
        return 1;
    }
    char *ids = IceComposeNetworkIdList(count, listeners);
    // This first line lets the test set SESSION_MANAGER for the program it starts.
    printf("SESSION_MANAGER=%s\n", ids);
    fflush(stdout);
    free(ids);

    char line[64];
    size_t used = 0;
    for (;;) {
        // The poll set is rebuilt each round because connections come and go; stdin is always
        // entry 0, and the listeners follow it.
        struct pollfd fds[1 + MaxListeners + MaxConnections];
        int n = 0;
        auto watch = [&](int fd) { fds[n++] = pollfd{fd, POLLIN, 0}; };
        watch(STDIN_FILENO);
        for (int i = 0; i < count; ++i)
            watch(IceGetListenConnectionNumber(listeners[i]));
        // connectionAt maps each connection slot to its poll entry, or to -1 for a slot that is
        // empty at poll time.
        int connectionAt[MaxConnections];
        for (int i = 0; i < MaxConnections; ++i) {
            connectionAt[i] = -1;
            if (connections[i]) {
                connectionAt[i] = n;
                watch(IceConnectionNumber(connections[i]));
            }
        }
        // A failed poll, such as one interrupted by a signal, just repeats.
        if (poll(fds, n, -1) < 0)
            continue;
        if (fds[0].revents) {
            // Input collects in line until a newline; one byte is kept for the terminating zero.
            ssize_t got = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
            if (got <= 0)
                return 0; /* the test has gone */
            used += (size_t)got;
            line[used] = '\0';
            char *end;
            while ((end = strchr(line, '\n'))) {
                *end = '\0';
                tellClients(line);
                // The handled command and its newline are dropped and the rest, with its zero,
                // moves to the front: for "save\nsa", used goes from 7 to 2.
                used -= (size_t)(end + 1 - line);
                memmove(line, end + 1, used + 1);
            }
            // 63 bytes without a newline are thrown away.
            if (used == sizeof line - 1)
                used = 0; /* no command is that long */
        }
        for (int i = 0; i < count; ++i)
            if (fds[1 + i].revents & POLLIN)
                acceptConnection(listeners[i]);
        // A slot filled by an accept in this round has connectionAt -1 and waits for the next
        // poll; any event, a hang-up included, is handed to processConnection.
        for (int i = 0; i < MaxConnections; ++i)
            if (connectionAt[i] >= 0 && connections[i] && fds[connectionAt[i]].revents)
                processConnection(i);
    }
}
