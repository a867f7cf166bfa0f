cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((int(uniforms[1].z) >= int(u) ? uniforms[1].z : u) >= min(uniforms[3].z, 65u)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((u < v ? u : v) ^ (u | i0)) & 1) == 0) {
        a = ((id ^ id) << ((((v ^ b) & 1) == 0 ? a : d) & 31));
        [branch] if (((uniforms[1].z & 472673538u) & 3) != (uniforms[v & 3].w & 3)) { break; }
      } else {
        { precise uint t = ((((-id) ^ (a / (d | 1))) & 1) == 0 ? (uniforms[3].z / (422164737u | 1)) : uint(max(int(d), int(2147483647u)))); c = t; }
        a += uniforms[b & 3].w;
        [branch] if (int(((i0 & 3) != (u & 3) ? v : uniforms[3].z)) < int((int(u) < int(v) ? i0 : i0))) { break; }
        [branch] if ((id & 7) < 1) { { uint old; InterlockedMin(slots[id], (~c), old); a ^= old; } continue; }
      }
      [branch] if (int(c) >= int(max(c, a))) { { precise uint t = array[(a >= id ? a : a) & 3]; c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (min(uniforms[3].z, 16777215u) < uniforms[u & 3].w) {
        [branch] if (int((b >> (id & 31))) >= int(min(id, b))) { u = i0; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = ((d + a) << (2147483647u & 31));
        a ^= (((id & 3) != (b & 3) ? b : b) << (uint(int(id) >> (d & 31)) & 31));
        { precise uint t = ((d | b) >> (array[a & 3] & 31)); b ^= t; }
      } else {
        c = (d << ((d / (d | 1)) & 31));
        c ^= (int((countbits(c))) < int((c - id)) ? (d >> (2264050508u & 31)) : uniforms[3].z);
      }
    } }
  }
  { precise uint t = (int(array[d & 3]) >= int(d) ? uint((float(b & 0xFFFF) * 0.25)) : (c >= a ? u : u)); c = t; }
  a ^= ((id << (id & 31)) * 487454221u);
  [branch] if (array[c & 3] >= id) {
    array[array[b & 3] & 3] = (c % ((a | v) | 2));
    [branch] if ((((a ^ id) ^ (a * 1489675993u)) & 1) == 0) {
      [branch] if ((id & 7) < 6) { d = ((id & 7) < 5 ? (int(b) < int(u) ? a : b) : min(d, 255u)); discard; }
      [forcecase] switch (uint(min(int(uniforms[0].z), int(uniforms[3].z))) & 7) {
      case 4:
      case 3: {
        d = ((v - 1603915577u) >> (65535u & 31));
        array[b & 3] = (reversebits(min(b, d)));
        break;
      }
      case 0: {
        b += ((a ^ 16777215u) << (b & 31));
        break;
      }
      }
      d ^= ((d >> (u & 31)) % (4294967280u | 2));
    } else {
      a += (id << ((d * id) & 31));
      u ^= u;
      d += min((((d ^ a) & 1) == 0 ? id : d), (a ^ u));
      a ^= min(uint(max(int(a), int(id))), 1633481893u);
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((min(i0, u) & 3) != (min(u, i0) & 3)) { d ^= uint(min(int((c << (3691222485u & 31))), int(min(c, id)))); discard; }
        { uint old; InterlockedOr(slots[id], id, old); c ^= old; }
        { uint t = a; a = d; d = t; }
      } }
      [branch] if ((id & 7) < 2) {
        a ^= min(uint(min(int(id), int(c))), array[id & 3]);
        [branch] if ((id & 7) < 1) { continue; }
        d += (uint(int(c) >> (1448788549u & 31)) - (a & c));
      }
    } }
  }
  { precise uint t = uint(max(int(id), int(a))); d += t; }
  [forcecase] switch (min(u, 1u) & 7) {
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((int(c) >= int(i0) ? c : b) & 7) {
      case 0: {
        { precise uint t = id; c += t; }
        v += ((int(i0) >= int(i0) ? uniforms[0].z : u) - (u < u ? v : u));
        break;
      }
      default: {
        c ^= a;
        break;
      }
      case 5: {
        [branch] if (u < (i0 + i0)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = c;
        break;
      }
      }
    } }
    break;
  }
  case 3: {
    [forcecase] switch ((uniforms[2].z < v ? u : uniforms[0].z) & 7) {
    case 6: {
      { precise uint t = (array[a & 3] << (b & 31)); d += t; }
      break;
    }
    case 5: {
      { precise uint t = ((~v) - (firstbithigh(a))); c += t; }
      array[min(c, 2057890582u) & 3] = array[((id & 7) < 6 ? b : id) & 3];
      break;
    }
    case 0:
    case 7:
    case 2: {
      array[(~c) & 3] = (a & 4014355570u);
      u = ((uniforms[3].z | 32u) / (2u | 1));
      break;
    }
    }
    break;
  }
  case 2:
  case 1: {
    [forcecase] switch (uniforms[0].z & 7) {
    case 0: {
      [branch] if (((v / (v | 1)) & 3) != (uniforms[2].z & 3)) {
        array[uint(int(b) >> (3056910363u & 31)) & 3] = ((d / (b | 1)) - (a + 16777215u));
        [branch] if (int((reversebits(d))) >= int((b << (c & 31)))) { b ^= (a << (3504790429u & 31)); discard; }
        { uint t = c; c = b; b = t; }
      }
      [forcecase] switch (id & 7) {
      case 2: {
        { precise uint t = (uint(abs(int((c % (d | 2)))))); d = t; }
        { precise uint t = b; c ^= t; }
        break;
      }
      case 5: {
        u += (v << ((uniforms[3].z / (1506749432u | 1)) & 31));
        array[max(a, 1338182728u) & 3] = uint(max(int((uint(abs(int(uniforms[0].z))))), int(uint(int(d) >> (v & 31)))));
        break;
      }
      default: {
        d += ((-b) % (2533594408u | 2));
        break;
      }
      }
      break;
    }
    default: {
      a = (min(c, 3632262948u) ^ uint(int(c) >> (id & 31)));
      [forcecase] switch ((firstbithigh(u)) & 7) {
      default:
      case 0: {
        c += (firstbitlow((c % (id | 2))));
        d += c;
        break;
      }
      case 5: {
        c += ((id + 3u) + 641u);
        d += (countbits((uniforms[2].z & a)));
        break;
      }
      case 7:
      case 3: {
        { uint t = a; a = d; d = t; }
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (int(u) >= int((d / (3738805502u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += (b ^ id);
        [branch] if ((uint(max(int(v), int(a))) & 3) != ((d + b) & 3)) { d += (uint(max(int(b), int(16u))) * 73898514u); discard; }
        d += c;
      } }
      break;
    }
    }
    break;
  }
  default: {
    d += d;
    [branch] if ((id & 7) < 2) {
      c += (firstbithigh(min(d, d)));
      a ^= id;
    } else {
      b = min((b & 0u), 4294967280u);
      { uint old; InterlockedXor(slots[id], (id < d ? c : id), old); c ^= old; }
    }
    break;
  }
  }
  [branch] if ((reversebits(id)) < (d ^ 2147483648u)) {
    d += min((int(d) < int(uniforms[1].z) ? c : b), min(a, 65u));
    { uint t = a; a = d; d = t; }
    array[b & 3] = (countbits((c ^ 1184150248u)));
    [branch] if (uniforms[a & 3].w >= min(c, c)) {
      [branch] if (int((u + v)) >= int(uniforms[3].z)) {
        [branch] if (int(d) < int(min(a, 4256272631u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(d / (2607778216u | 1)) & 3] = max(id, d);
        b ^= v;
      } else {
        c += (uint(max(int(id), int(a))) * (b | 3656317894u));
        a += ((((d ^ c) & 1) == 0 ? u : a) + (a & 2244571924u));
        { uint old; InterlockedOr(slots[id], (firstbitlow(d)), old); a ^= old; }
      }
      { uint t = d; d = c; c = t; }
      { precise uint t = ((id + c) & 2351005548u); d ^= t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = a; a = b; b = t; }
        array[(c | 4294967280u) & 3] = id;
        d = ((b >> (c & 31)) ^ array[id & 3]);
        [branch] if ((id & 7) < 2) { array[(d | 32u) & 3] = ((d / (c | 1)) - uint(min(int(id), int(c)))); continue; }
      } }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(((id & 7) < 5 ? a : a)) >= int(max(d, d))) { a = (((d ^ (d ^ 1339550438u)) & 1) == 0 ? max(v, d) : (v + c)); continue; }
    } }
    { precise uint t = ((c / (b | 1)) | (uint(abs(int(c))))); b += t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
