// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (b & 7) {
  case 3:
  case 2:
  case 1: {
    { uint t = a; a = b; b = t; }
    break;
  }
  }
  { precise uint t = ((-min(1e30, float(int(uniforms[3].z)))) != (round((float(int(id)) - (float(v & 0xFFFF) * 0.25)))) ? d : 1737763118u); a += t; }
  [forcecase] switch (v & 7) {
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((((a & 3) != (id & 3) ? v : id) & 3) != (b & 3)) { break; }
    } }
    break;
  }
  default: {
    b ^= b;
    { precise uint t = (min(asfloat(c), ((float(a & 0xFFFF) * 0.25) - asfloat(id))) <= float(d) ? b : 2u); b = t; }
    break;
  }
  case 1:
  case 7: {
    [forcecase] switch ((u % (c | 2)) & 7) {
    case 7: {
      { precise uint t = uint(((saturate(float(int(id)))) * (asfloat(a) - 0.5) + (floor(float(int(v)))))); c += t; }
      v += uint(int((~u)) >> (2768619385u & 31));
      break;
    }
    default:
    case 0: {
      { precise uint t = uint(float(b)); a += t; }
      break;
    }
    case 3:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = ((frac(abs(float(v)))) >= (max(float(int(c)), float(int(b))) - max(float(c), 1e-3)) ? d : 3892346720u); d ^= t; }
        b += ((id % (id | 2)) % ((reversebits(a)) | 2));
        { precise uint t = ((c - c) | (-c)); c ^= t; }
      } }
      { precise uint t = uint(int((trunc(asfloat(c))))); d += t; }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[(d | id) & 3] = uint(int((u - 3132162987u)) >> (928189967u & 31));
        b += c;
      } }
      break;
    }
    }
    break;
  }
  case 5: {
    [branch] if ((id & 7) < 4) {
      [forcecase] switch (b & 7) {
      case 0:
      case 4: {
        b ^= source[uniforms[0].z % 42].z;
        { uint t = c; c = d; d = t; }
        break;
      }
      case 1: {
        d ^= ((id & 7) < 2 ? (int(id) < int(a) ? d : a) : max(u, a));
        b = ((b & 7u) - 3971999965u);
        break;
      }
      case 2: {
        v ^= uniforms[uint(max(int(v), int(u))) & 3].w;
        c += c;
        break;
      }
      }
    } else {
      d += (int(uint(int(d) >> (uniforms[3].z & 31))) < int(min(id, c)) ? (u * id) : d);
      b += (firstbithigh((b | u)));
      [branch] if ((typed[id & 63] & 3) != ((id >> (121130495u & 31)) & 3)) {
        d ^= b;
        a = raw.Load(((uint(abs(int(d)))) & 63) * 4);
        { uint t = c; c = b; b = t; }
        [branch] if (int((~c)) < int((d * a))) { { precise uint t = asuint(clamp((float(int(v)) - (trunc(-0.0))), -1e30, 1e30)); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += c;
        { precise uint t = asuint(clamp(asfloat(b), -1e30, 1e30)); c = t; }
      } }
    }
    [branch] if ((id & 7) < 6) {
      [branch] if (((id >= a ? id : b) & 3) != ((u & 1566819814u) & 3)) {
        c = (uniforms[2].z << (max(d, d) & 31));
        { precise uint t = uint(int(float(int(u)))); b += t; }
        { precise uint t = uint(int((float(b & 0xFFFF) * 0.25))); b = t; }
      } else {
        array[d & 3] = (int((uint(abs(int(d))))) < int(uint(min(int(d), int(a)))) ? b : (d >= d ? b : a));
        d += c;
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (((reversebits(c)) & 3) != (a & 3)) { continue; }
        { precise uint t = ((((c * b) ^ d) & 1) == 0 ? (a & i0) : (b | b)); d = t; }
      } }
    } else {
      [forcecase] switch ((v << (v & 31)) & 7) {
      case 7:
      default: {
        b += (((id & 7) < 6 ? c : b) / ((uniforms[3].z - 1u) | 1));
        [branch] if (uint(int(b) >> (b & 31)) < array[c & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        array[c & 3] = ((c >> (c & 31)) * 3282102708u);
        break;
      }
      case 6:
      case 2: {
        { precise uint t = a; b = t; }
        a ^= uint(min(int(uint(max(int(d), int(b)))), int(69432271u)));
        break;
      }
      }
      a ^= (b - source[b % 42].w);
      array[(a ^ c) & 3] = (a % (4294967280u | 2));
      c ^= ((d * a) >= array[c & 3] ? uint(min(int(c), int(2147483647u))) : (a + c));
    }
    break;
  }
  }
  [branch] if ((int(uniforms[0].z) < int(uniforms[1].z) ? v : v) >= (reversebits(uniforms[2].z))) {
    [forcecase] switch (a & 7) {
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = d; c = t; }
        { uint t = a; a = c; c = t; }
      } }
      array[id & 3] = uint(min(int((int(d) < int(d) ? d : u)), int((int(d) >= int(d) ? d : c))));
      break;
    }
    case 3: {
      c ^= d;
      [branch] if (d < (~uniforms[3].z)) {
        { precise uint t = asuint(clamp(((floor((float(id & 0xFFFF) * 0.25))) * ((float(id & 0xFFFF) * 0.25) + (float(id & 0xFFFF) * 0.25)) + (floor(asfloat(d)))), -1e30, 1e30)); b ^= t; }
        d = uint(int(uint(min(int(a), int(1508478622u)))) >> (1398523917u & 31));
        d ^= array[(reversebits(d)) & 3];
      } else {
        { precise uint t = ((id & 7) < 4 ? array[b & 3] : (id | d)); d += t; }
      }
      break;
    }
    case 7: {
      a = max((d + id), 4246663368u);
      break;
    }
    }
    v ^= max(uint(min(int(uniforms[1].z), int(v))), (v % (4294967295u | 2)));
  }
  { precise uint t = asuint(clamp(1e30, -1e30, 1e30)); b += t; }
  c = uint(min(int((firstbithigh(c))), int((c / (d | 1)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
