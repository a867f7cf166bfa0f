cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = typed[d & 63];
  c += d;
  d ^= min((int(a) < int(d) ? u : id), d);
  [branch] if ((a % (v | 2)) < d) { discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c = ((d ^ i0) | 32u);
    [branch] if ((id & 7) < 3) {
      [branch] if (((id ^ (b - b)) & 1) == 0) {
        array[i0 & 3] = uint(int((b * c)) >> (5u & 31));
      } else {
        c += (-uint(int(i0) >> (c & 31)));
      }
    } else {
      u = ((i0 * uniforms[2].z) - 1623385806u);
      [branch] if (int((a % (1040445891u | 2))) < int(b)) { break; }
      d ^= ((uniforms[1].z * d) - uniforms[1].z);
      [branch] if (int(array[uniforms[2].z & 3]) >= int(uint(int(v) >> (2756662363u & 31)))) {
        [branch] if ((uniforms[2].z * 2652669614u) >= max(v, uniforms[1].z)) { u += (uint(min(int(uniforms[2].z), int(487933285u))) % (u | 2)); break; }
        { precise uint t = ((a >> (u & 31)) + a); a += t; }
      } else {
        [branch] if (((source[d % 42].y ^ min(c, id)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if ((id & 7) < 3) {
        c = i0;
        u += ((uniforms[1].z + uniforms[2].z) % (max(i1, i0) | 2));
      }
      a = d;
    } }
    a ^= source[id % 42].z;
  } }
  [branch] if (max(u, v) >= (u >> (v & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a += uint(max(int(array[b & 3]), int((d - b))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[a & 3] = (id + 2042109969u);
    [forcecase] switch (uniforms[0].z & 7) {
    default:
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { precise uint t = min((id - 332853323u), 2008603184u); c ^= t; }
        [branch] if (raw.Load((c & 63) * 4) < uint(max(int(i0), int(c)))) { continue; }
        [branch] if (int(v) >= int((uniforms[2].z - v))) { continue; }
      } }
      break;
    }
    case 5:
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d = ((d & 641u) >> (3476564162u & 31));
        { precise uint t = uint(int((firstbitlow(c))) >> ((firstbithigh(c)) & 31)); d ^= t; }
        u ^= max((i1 >> (v & 31)), (v - u));
      } }
      break;
    }
    case 2: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += uniforms[(i1 + i1) & 3].w;
      } }
      [branch] if ((v & 3) != ((d >> (v & 31)) & 3)) { c = raw.Load((((id & 7) < 3 ? a : id) & 63) * 4); break; }
      break;
    }
    }
    [branch] if (id >= uint(max(int(d), int(2494198773u)))) {
      [branch] if (uint(min(int(u), int(a))) >= (u < d ? b : v)) {
        b ^= (d << ((d * 109094240u) & 31));
        b ^= (c - 2147483648u);
        d = array[min(d, a) & 3];
        b += ((uniforms[2].z % (65u | 2)) % (d | 2));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[c & 3] = raw.Load(((id << (563698443u & 31)) & 63) * 4);
        { uint t = c; c = d; d = t; }
        { precise uint t = (asuint(clamp((float(id & 0xFFFF) * 0.25), -1e30, 1e30)) * c); c = t; }
        a = max((c & c), (id | 3739093875u));
      } }
      [branch] if (((v / (u | 1)) & 3) != ((((uniforms[2].z ^ uniforms[1].z) & 1) == 0 ? uniforms[2].z : uniforms[0].z) & 3)) {
        { precise uint t = array[(d * b) & 3]; b += t; }
      }
    }
  } }
  { precise uint t = (~(uniforms[1].z ^ c)); c += t; }
  { precise uint t = ((id | id) + 2334042333u); a += t; }
  [forcecase] switch ((uniforms[2].z << (1238885223u & 31)) & 7) {
  case 4: {
    [branch] if (((((b ^ id) & 1) == 0 ? d : d) & 3) != ((c << (65535u & 31)) & 3)) {
      [forcecase] switch ((c ^ id) & 7) {
      case 6:
      case 2: {
        { uint t = d; d = c; c = t; }
        { precise uint t = uint((float(a & 0xFFFF) * 0.25)); a ^= t; }
        break;
      }
      }
      v += u;
    } else {
      a ^= (array[c & 3] ^ (b | 64u));
      { precise uint t = d; c ^= t; }
      b ^= ((v % (u | 2)) - (d ^ b));
    }
    break;
  }
  case 2: {
    a += max((d / (b | 1)), 3004671715u);
    c = d;
    break;
  }
  case 3: {
    { precise uint t = uint(min(int((id - b)), int(((id & 7) < 5 ? a : c)))); d ^= t; }
    break;
  }
  default: {
    [forcecase] switch ((c ^ b) & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += (((b & 3) != (id & 3) ? i0 : b) >= (firstbithigh(id)) ? (d ^ 255u) : (b * 2862458899u));
        array[c & 3] = max(d, ((id & 7) < 4 ? c : b));
      } }
      { uint t = b; b = a; a = t; }
      break;
    }
    case 5:
    case 3: {
      c = uint(max(int((c * 255u)), int((d | v))));
      d = uint(max(int(uint(min(int(d), int(a)))), int(min(v, d))));
      break;
    }
    default:
    case 1: {
      [branch] if (int((int(uniforms[3].z) >= int(u) ? u : uniforms[3].z)) >= int(uint(max(int(v), int(u))))) {
        a ^= typed[(c / (136180330u | 1)) & 63];
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v += uint(min(int(u), int((v < v ? u : u))));
        d = raw.Load((array[id & 3] & 63) * 4);
      } }
      break;
    }
    case 0: {
      [branch] if (((v % (v | 2)) & 3) != ((uniforms[0].z ^ 31u) & 3)) {
        d += raw.Load(((id < a ? d : v) & 63) * 4);
        a = max(d, b);
        c ^= max((int(a) < int(b) ? b : c), (c >> (b & 31)));
        b ^= (-(d & b));
      }
      break;
    }
    }
    [forcecase] switch ((uniforms[1].z - 3949189943u) & 7) {
    case 5: {
      [branch] if (int((v / (v | 1))) < int(max(u, u))) {
        c ^= a;
        d ^= ((id | a) >= b ? (d - id) : uint(max(int(id), int(a))));
      } else {
        u += raw.Load((u & 63) * 4);
        c += source[uint(int(a) >> (d & 31)) % 42].w;
      }
      break;
    }
    case 4:
    default: {
      d += a;
      break;
    }
    case 1: {
      a ^= uint(int(a) >> (641u & 31));
      break;
    }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
