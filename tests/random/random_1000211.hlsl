cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((firstbitlow(b)) >= (id % (2841907217u | 2))) {
    [branch] if (int((~a)) < int(array[id & 3])) {
      [branch] if ((((v << (id & 31)) ^ (id ^ a)) & 1) == 0) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = uint(min(int(max(uniforms[1].z, 65u)), int(array[id & 3]))); b = t; }
        { uint t = d; d = a; a = t; }
        array[(a % (d | 2)) & 3] = ((a << (1755486854u & 31)) - uniforms[b & 3].w);
        [branch] if (((reversebits(uniforms[3].z)) & 3) != (uniforms[1].z & 3)) { continue; }
      } }
      a += (-(d & id));
      [forcecase] switch (uniforms[u & 3].w & 7) {
      case 5: {
        { uint t = c; c = a; a = t; }
        break;
      }
      default: {
        { uint t = a; a = c; c = t; }
        b += (countbits(array[b & 3]));
        break;
      }
      case 2:
      case 7: {
        d = id;
        a ^= uint(int(uint(int(c) >> (c & 31))) >> (16777215u & 31));
        break;
      }
      case 1:
      case 0: {
        { precise uint t = uint(int((b / (d | 1))) >> (a & 31)); d ^= t; }
        u += source[(u < v ? uniforms[0].z : u) % 42].y;
        break;
      }
      }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((a ^ 320671503u) >= (int(d) < int(id) ? d : c)) {
        [branch] if (((uint(min(int(u), int(16777215u))) ^ uniforms[uniforms[1].z & 3].w) & 1) == 0) { { precise uint t = (firstbitlow((a | a))); b ^= t; } break; }
        [branch] if (int((-c)) < int(a)) { break; }
        array[(firstbithigh(b)) & 3] = a;
        [branch] if ((firstbithigh(i0)) < (uniforms[0].z << (v & 31))) { c = array[array[d & 3] & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        u += v;
        d += (int((((i0 ^ b) & 1) == 0 ? d : uniforms[3].z)) < int(raw.Load((id & 63) * 4)) ? c : (c >> (4029277143u & 31)));
        b = (-uint(min(int(u), int(c))));
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((i0 + v) >= (v + i0)) { u += typed[uniforms[uniforms[1].z & 3].w & 63]; break; }
        array[min(a, id) & 3] = ((reversebits(a)) / (source[c % 42].z | 1));
        [branch] if (b >= uint(max(int(c), int(d)))) { array[(countbits(b)) & 3] = max((d & d), array[uniforms[3].z & 3]); continue; }
        [branch] if (a < (a * 3280721806u)) { array[(~id) & 3] = ((d ^ 3181041789u) | (d * a)); continue; }
      } }
    } }
  }
  v = (reversebits((v >> (uniforms[1].z & 31))));
  [forcecase] switch ((b & b) & 7) {
  case 4:
  case 3: {
    [branch] if (int(array[id & 3]) < int((d - c))) { d ^= (reversebits((((a ^ b) & 1) == 0 ? b : d))); discard; }
    break;
  }
  default: {
    [forcecase] switch (raw.Load((u & 63) * 4) & 7) {
    case 3:
    case 4:
    default: {
      c = (d * 3172362377u);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (b < (c >> (id & 31))) { continue; }
        u += source[i0 % 42].x;
        u = (int((i0 + uniforms[1].z)) < int((v / (2147483647u | 1))) ? (v + uniforms[0].z) : (v / (2439081981u | 1)));
      } }
      break;
    }
    }
    break;
  }
  }
  [branch] if ((uint(abs(int(a)))) >= (b / (a | 1))) {
    [branch] if (int(d) < int(b)) {
      array[uint(max(int(id), int(1927389727u))) & 3] = (~min(d, a));
      { precise uint t = max((((d ^ a) & 1) == 0 ? b : c), (d + b)); b ^= t; }
      c ^= (int((d * b)) < int((id + id)) ? (b & c) : (firstbithigh(d)));
    } else {
      b ^= a;
      [branch] if (int((u & 3u)) >= int(v)) {
        { precise uint t = (uniforms[a & 3].w / (637987948u | 1)); c = t; }
      } else {
        v = uniforms[3].z;
        u = max(u, 3167560232u);
        { precise uint t = ((id ^ b) * 16777215u); b = t; }
      }
      { precise uint t = (uint(int(float(int(d)))) / ((a & b) | 1)); b += t; }
    }
    [branch] if (max(b, a) >= (d | a)) {
      array[(id & b) & 3] = min(b, ((a & 3) != (d & 3) ? v : d));
    }
    array[(b % (d | 2)) & 3] = d;
    [branch] if (max(v, 681331237u) < uniforms[u & 3].w) { { precise uint t = (~(d * a)); d += t; } discard; }
  } else {
    [branch] if (((u + 2941248123u) & 3) != (uniforms[2].z & 3)) {
      { precise uint t = (int((b ^ 3590217964u)) < int(uint(int(b) >> (v & 31))) ? raw.Load((id & 63) * 4) : uint(int((float(u & 0xFFFF) * 0.25)))); a = t; }
      a ^= ((firstbitlow(uniforms[0].z)) >> (3417866345u & 31));
      array[b & 3] = source[uniforms[id & 3].w % 42].w;
    } else {
      [branch] if (int((reversebits(b))) < int((b & 255u))) {
        { precise uint t = uint(int(d) >> (2226778354u & 31)); a ^= t; }
      } else {
        u += uniforms[0].z;
      }
      a += ((uniforms[2].z << (u & 31)) / (d | 1));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v += ((uniforms[3].z << (2996474671u & 31)) - uniforms[3].z);
    } }
    d += a;
  }
  u = uniforms[typed[u & 63] & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
