// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = (id % (2841907217u | 2));
  { precise uint t = array[d & 3]; a += t; }
  [branch] if ((((d >= id ? a : uniforms[2].z) ^ max(id, 31u)) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((max(uniforms[1].z, 65u) & 3) != (array[id & 3] & 3)) {
        array[u & 3] = (min(a, d) + 404045423u);
        { precise uint t = (min(double(int(b)), (double(d) + double(d))) <= (double(int(v)) - double(d)) ? d : 16u); a += t; }
      }
      { precise uint t = ((id | b) < c ? (countbits(v)) : id); d ^= t; }
      [branch] if (v >= uint(int(v) >> (2249934854u & 31))) {
        d = raw.Load(((c - id) & 63) * 4);
      } else {
        { precise uint t = uint(-4294967296.5); d += t; }
      }
      [branch] if ((int(uniforms[0].z) >= int(v) ? u : v) < max(uniforms[1].z, 16777215u)) { continue; }
    } }
  } else {
    [forcecase] switch (uint(max(int(c), int(71802521u))) & 7) {
    case 4: {
      { precise uint t = (float(b) <= ((abs((float(b & 0xFFFF) * 0.25))) * max((float(id & 0xFFFF) * 0.25), asfloat(c)) + (ceil(asfloat(uniforms[0].z)))) ? uniforms[1].z : 3349337799u); d = t; }
      break;
    }
    case 2:
    default: {
      array[(c % (d | 2)) & 3] = (raw.Load((d & 63) * 4) << ((uint(abs(int(d)))) & 31));
      break;
    }
    case 6: {
      array[(reversebits(d)) & 3] = (uniforms[a & 3].w + 4106362322u);
      a = d;
      break;
    }
    case 1: {
      v = uniforms[(u % (uniforms[3].z | 2)) & 3].w;
      break;
    }
    case 3: {
      { precise uint t = uint(0.75); c += t; }
      [forcecase] switch ((~c) & 7) {
      default: {
        { precise uint t = (float(int(c)) != 65536.0 ? c : 16u); d += t; }
        a ^= id;
        break;
      }
      case 2: {
        [branch] if (uint(int(u) >> (v & 31)) < v) { { precise uint t = uint(int(((-0.0 * 0.5) * (float(c) + -0.0) + (asfloat(a) * 0.5 + float(int(c)))))); a ^= t; } discard; }
        d += (id - (d >> (314881916u & 31)));
        break;
      }
      case 0: {
        a = (d - (v < c ? d : c));
        break;
      }
      case 7: {
        d ^= (uint(abs(int((v >> (64u & 31))))));
        break;
      }
      }
      break;
    }
    }
    u = ((v - uniforms[3].z) >> (32u & 31));
    { precise uint t = (((double(b) - double(int(a))) * max(-4294967296.5, double(id))) != (0.75 + (double(int(d)) + double(float(int(c))))) ? c : 4294967280u); d = t; }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [forcecase] switch (raw.Load((v & 63) * 4) & 7) {
      case 3: {
        c = (d * 3172362377u);
        b += d;
        break;
      }
      case 4:
      default: {
        [branch] if (int((-uniforms[3].z)) >= int((-b))) { discard; }
        break;
      }
      }
    } }
  }
  array[(d * 355502431u) & 3] = ((d & 3) != ((d - 65535u) & 3) ? c : id);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((b | a)) >= int(uint(max(int(d), int(d))))) { array[(b + d) & 3] = (b / (2439081981u | 1)); discard; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
