#!/usr/bin/python3
"""The strict EDS and the DCF files ntbctl writes, read the way a CANopen
master's integrator reads them: with two independent tool sets,
python-canopen and Lely CANopen's dcf-tools, used from their folders (never
copied here) by PYTHONPATH.

    master_tools_check.py --ntbctl NTBCTL --interop DIR --check CHECK [--boot-up] CONFIG.json [CONFIG.json ...]

--boot-up makes every file with the boot-up options: a COB-ID for every PDO
5 and up that maps data (--tpdo-cob-id/--rpdo-cob-id, so every such PDO is
enabled), and for configurations with heartbeat --heartbeat-ms, and for
those with analog inputs --event-timer-ms and --inhibit-time-100us.

CHECK is one of
  import     python-canopen's import_od and Lely's dcfchk take the strict EDS
             and the DCF without a warning, and python-canopen reads them as
             meant (PDO counts, identity, unique object names, the node's own
             COB-IDs, none of them twice);
  configure  a python-canopen master built from the DCF configures a slave
             (LocalNode) built from the EDS on a virtual bus with
             load_configuration(): every ParameterValue, and every channel
             setting the configuration file gives, reaches the slave by SDO
             and reads back, as do the identity and the PDO COB-IDs;
  tpdo       every transmit PDO the slave sends decodes, in the master's PDO
             map, to the values set in the slave's object dictionary, and
             still does after all of them were sent;
  dcfgen     Lely's dcfgen makes a master configuration for a network of the
             given configurations (one slave each) that receives every
             transmit PDO and sends every receive PDO the I/O map
             (ntbctl iomap --json) lists as enabled, and no other;
  iomap      the I/O map equals what python-canopen decodes from each PDO:
             the objects of each PDO and their bit offsets, the COB-IDs and
             whether each PDO is enabled; every enabled PDO, sent (transmit
             PDOs by the slave, receive PDOs by the master), carries each
             channel's value at the byte and bit the map gives; the channels
             the map puts in no PDO are in none of python-canopen's maps.

Exit 0 when the check holds, 1 when it fails (each problem on its own line),
77 (skipped) when the tool sets or the Debian packages they need are absent.
"""

import argparse
import configparser
import json
import logging
import os
import subprocess
import sys
import tempfile
import threading

SKIPPED = 77
SDO_TIMEOUT_S = 5.0  # seconds, not the 0.3 s default: the machine may be loaded
PDO_TIMEOUT_S = 5.0


class Problems:
    def __init__(self):
        self.lines = []

    def add(self, text):
        self.lines.append(text)

    def expect(self, condition, text):
        if not condition:
            self.add(text)


def tool_paths(interop):
    return [os.path.join(interop, "python-canopen"), os.path.join(interop, "lely-dcf-tools")]


def skip_reason(interop):
    for path in tool_paths(interop):
        if not os.path.isdir(path):
            return ("the CANopen tool sets are not at %s (python-canopen/ and lely-dcf-tools/; "
                    "set the CMake cache variable NTB_INTEROP_DIR to their folder)" % interop)
    for module, package in (("can", "python3-can"), ("yaml", "python3-yaml"), ("em", "python3-empy"),
                            ("pkg_resources", "python3-pkg-resources")):
        try:
            __import__(module)
        except ImportError:
            return "the Python module %s is missing (Debian package %s; scripts/setup installs it)" % (
                module, package)
    return None


# Identifiers the boot-up options give PDOs 5 and up: 0x680 to 0x6DF, which
# CANopen reserves for nothing; 32 for each node of a network.
BOOT_COB_ID_BASE = 0x680
BOOT_COB_IDS_PER_NODE = 32


def run_ntbctl(command):
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s failed (exit %d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
    return done.stdout


class Node:
    """One configuration's files, as ntbctl writes them off-line."""

    def __init__(self, ntbctl, config_path, folder, number=0, boot_up=False):
        with open(config_path) as f:
            config = json.load(f)
        self.node_id = int(config["nodeId"])
        self.heartbeat = config.get("errorControl") == "heartbeat"
        self.channel_settings = {int(slot): list(settings)
                                 for slot, settings in config.get("channelSettings", {}).items()}
        self.name = os.path.splitext(os.path.basename(config_path))[0]
        self.eds = os.path.join(folder, "COPn%d.eds" % self.node_id)
        self.dcf = os.path.join(folder, "COPn%d.dcf" % self.node_id)
        self.boot_up = {}  # ParameterValue the boot-up options give: (index, sub-index) -> value
        cob_ids, timing = [], []
        if boot_up:
            cob_ids, timing = self.boot_up_options(ntbctl, config_path, number)
        run_ntbctl([ntbctl, "eds", config_path, "--strict", "-o", self.eds])
        run_ntbctl([ntbctl, "dcf", config_path, "-o", self.dcf] + cob_ids + timing)
        # The map of the PDOs as the DCF's COB-IDs enable them.
        self.io_map = json.loads(run_ntbctl([ntbctl, "iomap", config_path, "--json"] + cob_ids))

    def boot_up_options(self, ntbctl, config_path, number):
        io_map = json.loads(run_ntbctl([ntbctl, "iomap", config_path, "--json"]))
        options, timing = [], []
        next_id = BOOT_COB_ID_BASE + BOOT_COB_IDS_PER_NODE * number
        disabled = sorted({(c["direction"], c["pdo"]) for c in io_map["channels"] if c["carrier"] == "disabled PDO"})
        for direction, pdo in disabled:
            option = "--tpdo-cob-id" if direction == "input" else "--rpdo-cob-id"
            options += [option, "%d=0x%X" % (pdo, next_id)]
            self.boot_up[(0x1800 if direction == "input" else 0x1400) + pdo - 1, 1] = next_id
            next_id += 1
        if self.heartbeat:
            timing += ["--heartbeat-ms", "1000"]
            self.boot_up[0x1017, 0] = 1000
        analog_tpdos = {c["pdo"] for c in io_map["channels"]
                        if c["direction"] == "input" and c["kind"] == "analog" and c["pdo"]}
        if analog_tpdos:
            timing += ["--event-timer-ms", "100", "--inhibit-time-100us", "50"]
            for pdo in analog_tpdos:
                self.boot_up[0x1800 + pdo - 1, 2] = 0xFF
                self.boot_up[0x1800 + pdo - 1, 3] = 50
                self.boot_up[0x1800 + pdo - 1, 5] = 100
        return options, timing

    def sections(self, path):
        parser = configparser.RawConfigParser(inline_comment_prefixes=(";",))
        parser.optionxform = str
        parser.read(path)
        return parser


class WarningRecorder(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(record.getMessage())


def check_import(nodes, interop, problems):
    import canopen

    for node in nodes:
        for path, node_id in ((node.eds, node.node_id), (node.dcf, None)):
            recorder = WarningRecorder()
            logging.getLogger("canopen").addHandler(recorder)
            try:
                od = canopen.import_od(path, node_id)
            finally:
                logging.getLogger("canopen").removeHandler(recorder)
            where = os.path.basename(path)
            for message in recorder.records:
                problems.add("%s: python-canopen warns: %s" % (where, message))
            info = od.device_information
            problems.expect(info.nr_of_RXPDO == 16 and info.nr_of_TXPDO == 16,
                            "%s: python-canopen finds NrOfRXPDO=%s, NrOfTXPDO=%s" % (
                                where, info.nr_of_RXPDO, info.nr_of_TXPDO))
            problems.expect(od[0x1018][1].default == info.vendor_number,
                            "%s: 1018/1 is %r, VendorNumber %r" % (where, od[0x1018][1].default,
                                                                   info.vendor_number))
            problems.expect(len(od.names) == len(od.indices),
                            "%s: %d objects under %d names" % (where, len(od.indices), len(od.names)))
            if 0x6411 in od:
                problems.expect(od["Write Analogue Output 16-Bit"].index == 0x6411,
                                "%s: od['Write Analogue Output 16-Bit'] is 0x%04X" % (
                                    where, od["Write Analogue Output 16-Bit"].index))
            problems.expect(od[0x1800][1].default == 0x180 + node.node_id,
                            "%s: TPDO 1's COB-ID reads 0x%X for node %d" % (where, od[0x1800][1].default,
                                                                           node.node_id))
            if node_id is None:
                problems.expect(od.node_id == node.node_id,
                                "%s: python-canopen reads node ID %s" % (where, od.node_id))
            # Every identifier the node uses is its own.
            users = {}
            for index, sub in [(0x1014, None), (0x1200, 1), (0x1200, 2)] + [
                    (base + p, 1) for base in (0x1400, 0x1800) for p in range(512) if base + p in od]:
                value = (od[index] if sub is None else od[index][sub]).default
                if value & 0x80000000:
                    continue
                users.setdefault(value & 0x1FFFFFFF, []).append("0x%04X" % index)
            for cob_id, objects in sorted(users.items()):
                problems.expect(len(objects) == 1, "%s: COB-ID 0x%X is used by %s" % (where, cob_id, ", ".join(objects)))

            # Lely's dcfchk. An EDS is for any node: it is checked for the
            # node it was made for, which its $NODEID values need.
            command = [sys.executable, "-m", "dcf.cli", path]
            if node_id is not None:
                command[3:3] = ["-n", str(node_id)]
            env = dict(os.environ, PYTHONPATH=os.pathsep.join(tool_paths(interop)))
            done = subprocess.run(command, env=env, capture_output=True, text=True)
            problems.expect(done.returncode == 0 and not done.stderr.strip(),
                            "%s: dcfchk exits %d: %s" % (where, done.returncode, done.stderr.strip()))


class Bus:
    """A master's and a slave's network on one virtual CAN channel of their own."""

    def __init__(self):
        import canopen

        channel = "ntb-interop-%d" % os.getpid()
        self.master_network = canopen.Network()
        self.slave_network = canopen.Network()
        self.master_network.connect(interface="virtual", channel=channel)
        self.slave_network.connect(interface="virtual", channel=channel)

    def close(self):
        self.master_network.disconnect()
        self.slave_network.disconnect()


def master_and_slave(node, bus):
    import canopen

    slave = canopen.LocalNode(node.node_id, canopen.import_od(node.eds, node.node_id))
    bus.slave_network.add_node(slave)
    master = canopen.RemoteNode(node.node_id, canopen.import_od(node.dcf))
    bus.master_network.add_node(master)
    master.sdo.RESPONSE_TIMEOUT = SDO_TIMEOUT_S
    return master, slave


def parameter_values(node):
    """(index, sub-index, value text) of every ParameterValue of the DCF; sub-index 0 for a plain object."""
    dcf = node.sections(node.dcf)
    values = []
    for section in dcf.sections():
        if not dcf.has_option(section, "ParameterValue"):
            continue
        index, _, sub = section.partition("sub")
        values.append((int(index, 16), int(sub or "0", 16), dcf.get(section, "ParameterValue")))
    return values



def check_configure(nodes, problems):
    import canopen

    for node in nodes:
        bus = Bus()
        try:
            master, slave = master_and_slave(node, bus)
            written = {}
            slave.add_write_callback(
                lambda index, subindex, od, data: written.__setitem__((index, subindex), bytes(data)))
            master.load_configuration()
            values = parameter_values(node)
            problems.expect(values, "%s: the DCF has no ParameterValue" % node.name)
            # Every boot-up option the file was made with is among them.
            given = {(index, sub): int(text, 0) for index, sub, text in values}
            for (index, sub), value in sorted(node.boot_up.items()):
                problems.expect(given.get((index, sub)) == value, "%s: 0x%04X/%d has ParameterValue %s, not %s" % (
                    node.name, index, sub, given.get((index, sub)), value))
            for index, sub, text in values:
                where = "%s: 0x%04X/%d" % (node.name, index, sub)
                expected = int(text, 0)
                variable = master.sdo[index] if sub == 0 and index == 0x1017 else master.sdo[index][sub]
                problems.expect((index, sub) in written, where + " was not written by load_configuration()")
                if (index, sub) in written:
                    problems.expect(variable.od.decode_raw(written[(index, sub)]) == expected,
                                    "%s was written %r, not %s" % (where, written[(index, sub)], text))
                read_back = variable.raw
                problems.expect(read_back == expected, "%s reads back %r, not %s" % (where, read_back, text))
            # What the configuration file itself sets: the type code of each
            # analog channel it gives a setting for is a configured value.
            configured = {(index, sub) for index, sub, _ in values}
            for slot, settings in node.channel_settings.items():
                if not node.sections(node.dcf).has_section("%04Xsub1" % (0x2004 + slot)):
                    continue  # no analog channels: the settings are counter modes
                for channel, setting in enumerate(settings):
                    where = "%s: 0x%04X/%d (slot %d channel %d)" % (node.name, 0x2004 + slot, channel + 1, slot,
                                                                     channel)
                    problems.expect((0x2004 + slot, channel + 1) in configured, where + " has no ParameterValue")
                    problems.expect(master.sdo[0x2004 + slot][channel + 1].raw == setting,
                                    "%s reads back %s, not the configured %d" % (
                                        where, master.sdo[0x2004 + slot][channel + 1].raw, setting))
            # The identity a master checks at boot.
            for sub in range(1, 5):
                expected = master.object_dictionary[0x1018][sub].default
                try:
                    read_back = master.sdo[0x1018][sub].raw
                except canopen.SdoAbortedError as abort:
                    read_back = "an abort (%s)" % abort
                problems.expect(read_back == expected, "%s: 0x1018/%d reads back %s, not %s" % (
                    node.name, sub, read_back, expected))
            # The PDO communication parameters the master set.
            for base in (0x1400, 0x1800):
                for p in range(16):
                    cob_id = master.object_dictionary[base + p][1]
                    expected = cob_id.value if cob_id.value is not None else cob_id.default
                    read_back = master.sdo[base + p][1].raw
                    problems.expect(read_back == expected, "%s: COB-ID 0x%04X/1 reads back 0x%X, not 0x%X" % (
                        node.name, base + p, read_back, expected))
        finally:
            bus.close()


def test_value(variable, k):
    """A known value for the k-th mapped variable that fits its type and differs from its neighbours."""
    bits = len(variable.od)
    signed = variable.od.data_type in (0x2, 0x3, 0x4)
    value = (0x5A + 37 * k) & ((1 << bits) - 1)
    if signed and value >= 1 << (bits - 1):
        value -= 1 << bits
    if signed and k % 2:
        value = -abs(value) or -1
    return value


def check_tpdo(nodes, problems):
    for node in nodes:
        bus = Bus()
        try:
            master, slave = master_and_slave(node, bus)
            slave.tpdo.read(from_od=True)
            master.tpdo.read(from_od=True)
            expected = {}  # PDO number -> {(index, sub-index): value}
            for number, slave_map in slave.tpdo.map.items():
                if not slave_map.enabled or not slave_map.map:
                    continue
                master_map = master.tpdo.map[number]
                where = "%s: TPDO %d (COB-ID 0x%X)" % (node.name, number, slave_map.cob_id)
                problems.expect(master_map.enabled and master_map.cob_id == slave_map.cob_id,
                                "%s is COB-ID 0x%X in the master" % (where, master_map.cob_id or 0))
                values = {}
                for k, variable in enumerate(slave_map.map):
                    value = test_value(variable, k + 8 * number)
                    slave.sdo[variable.index][variable.subindex].raw = value  # the slave's object dictionary
                    variable.raw = slave.sdo[variable.index][variable.subindex].raw  # into the PDO
                    values[(variable.index, variable.subindex)] = value
                received = threading.Event()
                master_map.add_callback(lambda _map, event=received: event.set())
                slave_map.transmit()
                if received.wait(PDO_TIMEOUT_S):
                    expected[number] = values
                else:
                    problems.add(where + " did not reach the master")
            problems.expect(expected, "%s: the slave sends no transmit PDO that maps data" % node.name)
            # After all of them: each of the master's maps still holds its own
            # PDO's values (a map that also took another PDO's frame does not).
            for number, values in expected.items():
                decoded = {(v.index, v.subindex): v.raw for v in master.tpdo.map[number].map}
                problems.expect(decoded == values, "%s: TPDO %d decodes to %s, not %s" % (
                    node.name, number, decoded, values))
        finally:
            bus.close()


def io_map_enabled_pdos(node, direction):
    """COB-ID -> number of mapped objects of each PDO the I/O map lists as enabled."""
    objects = {}
    for c in node.io_map["channels"]:
        if c["direction"] == direction and c["pdoEnabled"]:
            objects.setdefault(c["cobId"], set()).add((c["index"], c["subIndex"]))
    return {cob_id: len(entries) for cob_id, entries in objects.items()}


def channel_value_at(data, channel):
    """The value the I/O map says the channel has in a PDO's data."""
    start = 8 * channel["byteOffset"] + channel["bitOffset"]
    bits = channel["bitLength"]
    raw = (int.from_bytes(bytes(data), "little") >> start) & ((1 << bits) - 1)
    if channel["kind"] == "analog" and raw >= 1 << (bits - 1):
        raw -= 1 << bits  # 16-bit analog values are signed
    return raw


def check_iomap_pdos(node, problems, where, channels, sender_maps, receiver_maps, sender_sdo):
    """One direction: the I/O map's channels against python-canopen's maps, then every enabled PDO sent."""
    by_pdo = {}
    for c in channels:
        by_pdo.setdefault(c["pdo"], []).append(c)
    mapped = set()
    for number, receiver_map in receiver_maps.items():
        mapped |= {(v.index, v.subindex) for v in receiver_map.map}
        in_map = by_pdo.get(number, [])
        decoded = {(v.index, v.subindex): v for v in receiver_map.map}
        problems.expect({(c["index"], c["subIndex"]) for c in in_map} == set(decoded),
                        "%s PDO %d: the I/O map puts %s in it, python-canopen decodes %s" % (
                            where, number, sorted({(hex(c["index"]), c["subIndex"]) for c in in_map}),
                            sorted((hex(i), s) for i, s in decoded)))
        for c in in_map:
            variable = decoded.get((c["index"], c["subIndex"]))
            if variable is None:
                continue
            name = "%s PDO %d slot %d channel %d (0x%04X/%d)" % (where, number, c["slot"], c["channel"], c["index"],
                                                                c["subIndex"])
            problems.expect(variable.offset == 8 * c["byteOffset"] + (0 if c["kind"] == "digital" else c["bitOffset"]),
                            "%s: the I/O map says byte %d bit %d, python-canopen's offset is bit %d" % (
                                name, c["byteOffset"], c["bitOffset"], variable.offset))
            problems.expect(receiver_map.enabled == c["pdoEnabled"] and
                            (not c["pdoEnabled"] or receiver_map.cob_id == c["cobId"]),
                            "%s: the I/O map says COB-ID 0x%X (%s), python-canopen 0x%X (%s)" % (
                                name, c["cobId"], "enabled" if c["pdoEnabled"] else "disabled",
                                receiver_map.cob_id or 0, "enabled" if receiver_map.enabled else "disabled"))
            if c["kind"] == "digital":
                problems.expect(c["bitOffset"] == c["channel"] % 8,
                                "%s: bit %d of its byte, not bit %d" % (name, c["bitOffset"], c["channel"] % 8))
    for c in channels:
        if c["pdo"] == 0:
            problems.expect((c["index"], c["subIndex"]) not in mapped,
                            "%s: slot %d channel %d (0x%04X/%d) is in no PDO by the I/O map, but python-canopen "
                            "maps it" % (where, c["slot"], c["channel"], c["index"], c["subIndex"]))

    # Every enabled PDO sent: each channel's value where the map says.
    for number, sender_map in sender_maps.items():
        in_map = by_pdo.get(number, [])
        if not in_map or not in_map[0]["pdoEnabled"]:
            continue
        values = {}
        for k, variable in enumerate(sender_map.map):
            value = test_value(variable, k + 8 * number)
            if sender_sdo is not None:
                sender_sdo[variable.index][variable.subindex].raw = value
                value = sender_sdo[variable.index][variable.subindex].raw
            variable.raw = value
            values[(variable.index, variable.subindex)] = value
        receiver_map = receiver_maps[number]
        if not sender_map.enabled or not receiver_map.enabled:
            problems.add("%s PDO %d: the I/O map says enabled (COB-ID 0x%X), the %s has it disabled" % (
                where, number, in_map[0]["cobId"], "sender" if not sender_map.enabled else "receiver"))
            continue
        received = threading.Event()
        receiver_map.add_callback(lambda _map, event=received: event.set())
        sender_map.transmit()
        if not received.wait(PDO_TIMEOUT_S):
            problems.add("%s PDO %d (COB-ID 0x%X) did not arrive" % (where, number, sender_map.cob_id))
            continue
        for c in in_map:
            name = "%s PDO %d slot %d channel %d" % (where, number, c["slot"], c["channel"])
            value = values[(c["index"], c["subIndex"])]
            expected = (value >> (c["channel"] % 8)) & 1 if c["kind"] == "digital" else value
            problems.expect(channel_value_at(receiver_map.data, c) == expected,
                            "%s: the data hold %s at byte %d bit %d, not %s" % (
                                name, channel_value_at(receiver_map.data, c), c["byteOffset"], c["bitOffset"],
                                expected))


def check_iomap(nodes, problems):
    for node in nodes:
        bus = Bus()
        try:
            master, slave = master_and_slave(node, bus)
            master.load_configuration()  # the boot-up values the DCF gives reach the slave
            slave.tpdo.read()
            slave.rpdo.read()
            master.tpdo.read(from_od=True)
            master.rpdo.read(from_od=True)
            channels = node.io_map["channels"]
            problems.expect(channels, "%s: the I/O map has no channel" % node.name)
            inputs = [c for c in channels if c["direction"] == "input" and c["index"] in (0x6000, 0x6401)]
            outputs = [c for c in channels if c["direction"] == "output" and c["index"] in (0x6200, 0x6411)]
            check_iomap_pdos(node, problems, node.name + ": transmit", inputs, slave.tpdo.map, master.tpdo.map,
                             slave.sdo)
            check_iomap_pdos(node, problems, node.name + ": receive", outputs, master.rpdo.map, slave.rpdo.map, None)
            # What no PDO carries is an object a master reads or writes by SDO.
            for c in channels:
                if c["carrier"] in ("no PDO", "SDO only"):
                    entry = master.object_dictionary[c["index"]][c["subIndex"]]
                    problems.expect(len(entry) == c["bitLength"], "%s: 0x%04X/%d has %d bits, the I/O map says %d" % (
                        node.name, c["index"], c["subIndex"], len(entry), c["bitLength"]))
        finally:
            bus.close()


def enabled_pdos(node, base):
    """COB-ID -> number of mapped objects of each valid PDO with a mapping, as the DCF sets them at boot."""
    import canopen

    od = canopen.import_od(node.dcf)
    pdos = {}
    for p in range(512):
        if base + p not in od:
            continue
        cob_id = od[base + p][1].value if od[base + p][1].value is not None else od[base + p][1].default
        mapped = od[base + 0x200 + p][0].default
        if not cob_id & 0x80000000 and mapped:
            pdos[cob_id & 0x1FFFFFFF] = mapped
    return pdos


def check_dcfgen(nodes, interop, folder, problems):
    node_ids = [node.node_id for node in nodes]
    if len(set(node_ids)) != len(node_ids):
        problems.add("the configurations of one network need node IDs of their own, not %s" % node_ids)
        return
    network = os.path.join(folder, "network.yml")
    with open(network, "w") as f:
        f.write("master:\n  node_id: 1\n  baudrate: 125\n")
        for node in nodes:
            f.write("node_%d:\n  dcf: \"%s\"\n  node_id: %d\n" % (node.node_id, node.dcf, node.node_id))
    out = os.path.join(folder, "master")
    os.mkdir(out)
    command = [sys.executable, "-c",
               "import sys; from dcfgen.cli import main; sys.argv[0] = 'dcfgen'; main()", "-d", out, network]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(tool_paths(interop)))
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    problems.expect(done.returncode == 0 and not done.stderr.strip(),
                    "dcfgen exits %d: %s" % (done.returncode, done.stderr.strip()))
    if done.returncode != 0:
        return
    master = configparser.RawConfigParser()
    master.optionxform = str
    master.read(os.path.join(out, "master.dcf"))

    def master_pdos(base):
        pdos = {}
        for p in range(512):
            name = "%04X" % (base + p)
            if not master.has_section(name):
                continue
            cob_id = int(master.get(name + "sub1", "DefaultValue"), 0)
            pdos[cob_id & 0x1FFFFFFF] = int(master.get("%04X" % (base + 0x200 + p), "CompactSubObj"), 0)
        return pdos

    # The master receives what the slaves transmit and transmits what they receive.
    for master_base, slave_base, what in ((0x1400, 0x1800, "transmit"), (0x1800, 0x1400, "receive")):
        expected = {}
        for node in nodes:
            expected.update(io_map_enabled_pdos(node, "input" if what == "transmit" else "output"))
            from_dcf = enabled_pdos(node, slave_base)
            problems.expect(from_dcf == io_map_enabled_pdos(node, "input" if what == "transmit" else "output"),
                            "%s: the DCF's enabled %s PDOs %s are not the I/O map's %s" % (
                                node.name, what, from_dcf, io_map_enabled_pdos(node, "input" if what == "transmit"
                                                                               else "output")))
        problems.expect(expected, "the slaves have no enabled %s PDO that maps data" % what)
        got = master_pdos(master_base)
        problems.expect(got == expected,
                        "the master's PDOs for the slaves' %s PDOs are %s (COB-ID: mapped objects), not %s" % (
                            what, {hex(k): v for k, v in got.items()}, {hex(k): v for k, v in expected.items()}))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ntbctl", required=True)
    parser.add_argument("--interop", required=True)
    parser.add_argument("--check", required=True, choices=("import", "configure", "tpdo", "dcfgen", "iomap"))
    parser.add_argument("--boot-up", action="store_true", help="make the files with the boot-up options")
    parser.add_argument("configs", nargs="+")
    args = parser.parse_args()

    reason = skip_reason(args.interop)
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    sys.path[:0] = tool_paths(args.interop)

    problems = Problems()
    with tempfile.TemporaryDirectory(prefix="ntb-interop-") as folder:
        nodes = []
        for config in args.configs:
            node_folder = os.path.join(folder, "node%d" % len(nodes))
            os.mkdir(node_folder)
            nodes.append(Node(args.ntbctl, config, node_folder, len(nodes), args.boot_up))
        if args.check == "import":
            check_import(nodes, args.interop, problems)
        elif args.check == "configure":
            check_configure(nodes, problems)
        elif args.check == "tpdo":
            check_tpdo(nodes, problems)
        elif args.check == "iomap":
            check_iomap(nodes, problems)
        else:
            check_dcfgen(nodes, args.interop, folder, problems)
    for line in problems.lines:
        print(line)
    return 1 if problems.lines else 0


if __name__ == "__main__":
    sys.exit(main())
