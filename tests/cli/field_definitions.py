#!/usr/bin/python3
"""The attribute table comes back as it went in, field by field and byte by byte.

For every polygon layer in $VARQ_TEST_DATA and $VARQ_TEST_DATA/handmade, in a
folder of its own:
    $VARQIMPORT <layer>.shp <layer>.txt     (status 0; writes <layer>.fields)
    $VARQEXPORT <layer>.txt out             (status 0)
and out.dbf is compared with the input's .dbf through readers that do not use
shapelib:
- every field's name, type, width and decimals, as pyshp reads them and as
  `ogrinfo -so` shows them;
- the table's language-driver byte (byte 29 of the header);
- every value's stored text, record by record, blanks trimmed (the raw bytes,
  read here);
- GDAL's GeoJSON of the result has the same properties, feature by feature, as
  GDAL's GeoJSON of the input, and both are valid UTF-8.

In the hand-made layer `fields`, a value made longer than its field (CODE of
record 2) must move that field alone to a definition made from the values,
with a warning naming the field and the record.

Then the same file set without <layer>.fields is exported again: every stored
text must still be the same (an absent value absent, in whatever form its
field type gives it), and in the hand-made layer `fields` the columns
that hold text (codes with leading zeros, 1.1 beside 1.10, a number written
with an exponent) must stay character fields.

    field_definitions.py [layer ...]

Exit status 0 when every check passed, 1 with the list of failures otherwise.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys

import shapefile

EXCLUDED = {'baltim'}  # a point layer
TEXT_COLUMNS_WITHOUT_COMPANION = {'fields': {'NAME': 'C', 'CODE': 'C', 'LABEL': 'C', 'AREA': 'C',
                                             'POP': 'N', 'EMPTY': 'C'}}


def dataFolder():
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
    return os.path.abspath(os.environ.get('VARQ_TEST_DATA', default))


def polygonLayers(wanted):
    data = dataFolder()
    layers = []
    for folder in (data, os.path.join(data, 'handmade')):
        for entry in sorted(os.listdir(folder)):
            name, ext = os.path.splitext(entry)
            if ext != '.shp' or name in EXCLUDED or (wanted and name not in wanted):
                continue
            with open(os.path.join(folder, entry), 'rb') as f:
                shapeType = struct.unpack('<i', f.read(36)[32:36])[0]
            if shapeType in (5, 15, 25):
                layers.append((name, os.path.join(folder, name)))
    return layers


# ----------------------------------------------------------------- readers

class RawTable:
    """A .dbf read byte by byte: fields, language-driver byte, stored texts."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            data = f.read()
        self.languageDriver = data[29]
        count = struct.unpack('<I', data[4:8])[0]
        headerLength, recordLength = struct.unpack('<HH', data[8:12])
        self.fields = []
        place = 32
        while data[place] != 0x0D:
            name = data[place:place + 11].split(b'\0')[0]
            self.fields.append((name, chr(data[place + 11]), data[place + 16], data[place + 17]))
            place += 32
        self.records = []
        for i in range(count):
            record = data[headerLength + i * recordLength:headerLength + (i + 1) * recordLength]
            values, offset = [], 1
            for _, _, width, _ in self.fields:
                values.append(record[offset:offset + width].strip(b' '))
                offset += width
            self.records.append(values)


def pyshpFields(base):
    with shapefile.Reader(base, encoding='latin-1') as reader:
        return [tuple(f) for f in reader.fields[1:]]


FIELD_LINE = re.compile(r'^(.+): (\w+) \((\d+)\.(\d+)\)$')


def ogrinfoFields(base):
    out = subprocess.run(['ogrinfo', '-so', '-al', base + '.shp'], capture_output=True)
    if out.returncode != 0:
        raise RuntimeError('ogrinfo -so failed on %s.shp' % base)
    lines = out.stdout.decode('utf-8', 'replace').splitlines()
    return [line for line in lines if FIELD_LINE.match(line)]


def geojsonProperties(base):
    """(properties per feature, or None) and what went wrong."""
    out = subprocess.run(['ogr2ogr', '-f', 'GeoJSON', '/vsistdout/', base + '.shp'], capture_output=True)
    if out.returncode != 0:
        return None, 'ogr2ogr failed: ' + out.stderr.decode('utf-8', 'replace').strip()
    try:
        text = out.stdout.decode('utf-8')
    except UnicodeDecodeError as error:
        return None, 'GeoJSON that is not valid UTF-8 (%s)' % error
    return [feature['properties'] for feature in json.loads(text)['features']], ''


# ----------------------------------------------------------------- checks

def nullOrText(text, fieldType):
    """None for the forms dBASE gives a value that is not there, in a field of that type."""
    if text == b'' or (fieldType in 'NF' and text.strip(b'*') == b'') or \
            (fieldType == 'D' and text.strip(b'0') == b''):
        return None
    return text


def compareTables(layer, source, result, failures, label, byType=False):
    """Stored texts record by record, the number of values compared. With
    `byType`, an absent value matches an absent value whatever form each
    field type gives it (the fields themselves may differ)."""
    if len(source.records) != len(result.records):
        failures.append('%s%s: %d records, the result has %d' % (layer, label, len(source.records),
                                                                 len(result.records)))
        return 0
    compared = 0
    listed = 0
    for number, (before, after) in enumerate(zip(source.records, result.records), 1):
        if len(before) != len(after):
            failures.append('%s%s: record %d has %d values, the result %d' % (layer, label, number,
                                                                               len(before), len(after)))
            return compared
        for field, (a, b) in enumerate(zip(before, after)):
            compared += 1
            if byType:
                a = nullOrText(a, source.fields[field][1])
                b = nullOrText(b, result.fields[field][1])
            if a != b and listed < 10:
                listed += 1
                failures.append('%s%s: record %d field %s: stored %r, the result %r'
                                % (layer, label, number, source.fields[field][0].decode('latin-1'), a, b))
    return compared


def run(command, folder):
    result = subprocess.run(command, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
    return result.returncode, result.stderr.decode('utf-8', 'replace')


def checkLayer(name, base, work, failures):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for command in ([os.environ['VARQIMPORT'], base + '.shp', name + '.txt'],
                    [os.environ['VARQEXPORT'], name + '.txt', 'out']):
        status, errors = run(command, folder)
        if status != 0:
            failures.append('%s: %s exited with %d: %s' % (name, os.path.basename(command[0]), status,
                                                          errors.strip()))
            return None
    out = os.path.join(folder, 'out')
    source = RawTable(base + '.dbf')
    result = RawTable(out + '.dbf')
    figures = {'fields': len(source.fields)}

    if source.fields != result.fields:
        failures.append('%s: fields %s, the result %s' % (name, source.fields, result.fields))
    if pyshpFields(base) != pyshpFields(out):
        failures.append('%s: pyshp reads the fields %s, in the result %s' % (name, pyshpFields(base),
                                                                             pyshpFields(out)))
    if ogrinfoFields(base) != ogrinfoFields(out):
        failures.append('%s: ogrinfo -so shows the fields %s, in the result %s' % (name, ogrinfoFields(base),
                                                                                  ogrinfoFields(out)))
    if source.languageDriver != result.languageDriver:
        failures.append('%s: language-driver byte 0x%02x, the result 0x%02x' % (name, source.languageDriver,
                                                                               result.languageDriver))
    figures['values'] = compareTables(name, source, result, failures, '')

    before, fault = geojsonProperties(base)
    after, faultAfter = geojsonProperties(out)
    if fault or faultAfter:
        failures.append('%s: GeoJSON of the input: %s; of the result: %s' % (name, fault or 'fine',
                                                                            faultAfter or 'fine'))
    elif before != after:
        differing = [i + 1 for i, (a, b) in enumerate(zip(before, after)) if a != b]
        failures.append('%s: GeoJSON properties differ (%d and %d features; first differing %s)'
                        % (name, len(before), len(after), differing[:5]))

    if name == 'fields':
        checkValueThatDoesNotFit(name, folder, source, failures)

    # without the companion: the values still come back as stored
    companion = os.path.join(folder, name + '.fields')
    if not os.path.exists(companion):
        failures.append('%s: varqimport wrote no %s.fields' % (name, name))
    else:
        os.remove(companion)
    status, errors = run([os.environ['VARQEXPORT'], name + '.txt', 'bare'], folder)
    if status != 0:
        failures.append('%s: varqexport without the companion exited with %d: %s' % (name, status,
                                                                                    errors.strip()))
        return figures
    bare = RawTable(os.path.join(folder, 'bare.dbf'))
    compareTables(name, source, bare, failures, ' (without the companion)', byType=True)
    types = {field[0].decode('latin-1'): field[1] for field in bare.fields}
    for field, wanted in TEXT_COLUMNS_WITHOUT_COMPANION.get(name, {}).items():
        if types.get(field) != wanted:
            failures.append('%s (without the companion): field %s is of type %s, not %s'
                            % (name, field, types.get(field), wanted))
    return figures


def checkValueThatDoesNotFit(name, folder, source, failures):
    """CODE (C 5) of record 2 made 7 bytes long in the .def: that field is made
    from the values (C 7), with a warning; every other field stays as defined."""
    defPath = os.path.join(folder, name + '.def')
    with open(defPath, 'rb') as f:
        original = f.read()
    lines = original.split(b'\n')
    code = [f[0] for f in source.fields].index(b'CODE')
    values = lines[1].split(b',')
    values[code] = b'0123456'
    lines[1] = b','.join(values)
    with open(defPath, 'wb') as f:
        f.write(b'\n'.join(lines))
    status, errors = run([os.environ['VARQEXPORT'], name + '.txt', 'long'], folder)
    with open(defPath, 'wb') as f:
        f.write(original)
    if status != 0:
        failures.append('%s: varqexport with a long CODE exited with %d: %s' % (name, status, errors.strip()))
        return
    warning = "warning: field 'CODE' is made from its values (C 7), not as defined (C 5): " \
              "the value of record 2 is longer than the field's 5 bytes"
    if warning not in errors:
        failures.append('%s: no warning %r in: %s' % (name, warning, errors.strip()))
    result = RawTable(os.path.join(folder, 'long.dbf'))
    wanted = [(n, 'C', 7, 0) if n == b'CODE' else (n, t, w, d) for n, t, w, d in source.fields]
    if result.fields != wanted:
        failures.append('%s: with a long CODE the fields are %s, not %s' % (name, result.fields, wanted))
    elif result.records[1][code] != b'0123456':
        failures.append('%s: the long CODE is stored as %r' % (name, result.records[1][code]))


def main():
    layers = polygonLayers(set(sys.argv[1:]))
    if not layers:
        print('no layers found in ' + dataFolder())
        return 1
    failures = []
    work = os.getcwd()
    for name, base in layers:
        figures = checkLayer(name, base, work, failures)
        if figures:
            print('%-10s %3d fields, %6d values compared' % (name, figures['fields'], figures['values']))
    for failure in failures:
        print('FAILED ' + failure)
    print('%d layers, %d failures' % (len(layers), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
