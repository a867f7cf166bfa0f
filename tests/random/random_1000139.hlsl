cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = b; b = t; }
  [branch] if (array[id & 3] >= (d / (4274044738u | 1))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= (reversebits(max(c, b)));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b += array[c & 3];
        d += (uint(int(b) >> (uniforms[2].z & 31)) >> ((v ^ 2147483647u) & 31));
        [branch] if (((d % (d | 2)) & 3) != ((b % (641u | 2)) & 3)) { continue; }
      } }
      [branch] if (int((a / (1305140213u | 1))) < int((b & 3780757176u))) { continue; }
      [branch] if (int((id ^ 32u)) < int(d)) {
        b += b;
        a = c;
        [branch] if (((b << (b & 31)) & 3) != (id & 3)) { { precise uint t = ((u & 3) != (c & 3) ? (a + b) : u); b += t; } break; }
      } else {
        { precise uint t = max((uint(abs(int(v)))), d); a = t; }
        { precise uint t = (uint(abs(int((~d))))); c += t; }
        [branch] if (array[id & 3] >= (((d ^ d) & 1) == 0 ? d : b)) { b ^= ((id + v) / (2284346930u | 1)); break; }
        { precise uint t = ((float(int(id)) == -1.0 ? id : 3827092937u) - uint(float(c))); b = t; }
      }
    } }
    { precise uint t = ((a + a) & d); b = t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(uint(max(int(i0), int(d)))) >= int(id)) {
        b += ((d * b) << (uint(min(int(d), int(a))) & 31));
        [branch] if ((v & v) < min(u, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(countbits(c)) & 3] = uint(int(uniforms[a & 3].w) >> (4294967280u & 31));
      }
    } }
    b ^= max(array[c & 3], max(a, 3704627756u));
    [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b ^= ((countbits(b)) ^ uint(max(int(b), int(16u))));
  }
  [branch] if ((b | c) < uint(max(int(b), int(d)))) {
    { precise uint t = (firstbithigh(id)); a = t; }
    array[(b | a) & 3] = (d % (uint(int(d) >> (4294967280u & 31)) | 2));
  } else {
    c ^= array[(countbits(d)) & 3];
    [branch] if (((uint(int(d) >> (358687100u & 31)) ^ (int(u) >= int(b) ? u : c)) & 1) == 0) {
      a = uint(max(int((a ^ 3869808645u)), int(b)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= (countbits(((b & 3) != (c & 3) ? u : c)));
        [branch] if (int(uint(min(int(i0), int(d)))) < int((d | a))) { discard; }
        [branch] if (b >= (b < uniforms[1].z ? id : b)) { b = d; break; }
      } }
    }
    [branch] if (int(uniforms[v & 3].w) < int(uint(min(int(v), int(uniforms[0].z))))) {
      [forcecase] switch ((b - a) & 7) {
      default:
      case 7: {
        { precise uint t = c; b += t; }
        b ^= (b ^ (uniforms[2].z | a));
        break;
      }
      case 1:
      case 0: {
        b = uint(min(int((id ^ 2119025744u)), int((reversebits(a)))));
        b = ((d | 16u) | 3734930868u);
        break;
      }
      case 3: {
        d = uint(max(int(uint(max(int(v), int(c)))), int((a ^ id))));
        break;
      }
      }
      a = uint(min(int((id % (16777215u | 2))), int(16777215u)));
    } else {
      c = c;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += (uniforms[a & 3].w >= d ? (int(a) < int(d) ? id : c) : (uniforms[2].z >> (3449562293u & 31)));
      } }
      [forcecase] switch ((v % (u | 2)) & 7) {
      case 1: {
        { uint t = b; b = c; c = t; }
        a = id;
        break;
      }
      case 3: {
        v ^= v;
        { precise uint t = (c & 4294967295u); a = t; }
        break;
      }
      case 4: {
        a ^= ((a - 4294967280u) * (b + id));
        break;
      }
      default: {
        [branch] if ((~u) >= (uint(abs(int(uniforms[3].z))))) { c += ((b / (954755013u | 1)) - 1642812072u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = min((id * 181492135u), uint(min(int(a), int(id))));
        break;
      }
      case 6: {
        array[(b < id ? id : a) & 3] = (int(id) < int((v & 2147483647u)) ? (-a) : (id + 1571758141u));
        break;
      }
      case 7: {
        { precise uint t = v; b = t; }
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((d ^ 65535u) & 7) {
      default:
      case 0: {
        b = uint(int((b + 251283888u)) >> (c & 31));
        break;
      }
      case 5: {
        b ^= i0;
        [branch] if ((u >> (id & 31)) < (id << (794431545u & 31))) { break; }
        break;
      }
      case 3:
      case 4: {
        { precise uint t = ((b % (3u | 2)) >= (u & a) ? (id >> (16u & 31)) : max(id, 1570616381u)); c += t; }
        break;
      }
      }
      [branch] if (int((firstbitlow(c))) >= int((b / (b | 1)))) {
        { precise uint t = ((a < d ? id : b) * uint(saturate(asfloat(uniforms[2].z)) * 255.0)); c = t; }
        { uint t = b; b = a; a = t; }
        [branch] if ((v >= v ? i0 : v) < (int(i0) >= int(u) ? uniforms[2].z : uniforms[3].z)) { a = (id << (231440900u & 31)); break; }
      } else {
        b ^= ((-b) | (id % (4177340846u | 2)));
      }
      b += (-(int(id) >= int(d) ? d : d));
    } }
  }
  { precise uint t = (firstbithigh(uint(max(int(a), int(c))))); b = t; }
  { precise uint t = ((uniforms[2].z | b) & 3534381226u); c += t; }
  { precise uint t = ((c + a) & 777817406u); b ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((id << (b & 31)) >> ((d - 846300464u) & 31));
  { uint t = c; c = b; b = t; }
  array[uint(min(int(d), int(a))) & 3] = uint(min(int(((b & 3) != (a & 3) ? b : d)), int(u)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((a ^ (id + 2147483647u)) & 1) == 0) { continue; }
    [branch] if ((b & 3) != ((b % (4137272568u | 2)) & 3)) { continue; }
  } }
  { precise uint t = uint(min(int((c + 527069530u)), int(1345327888u))); d += t; }
  a = uint(int((((d ^ b) & 1) == 0 ? d : uniforms[2].z)) >> (2147483648u & 31));
  [branch] if (((uint(int(d) >> (2147483648u & 31)) ^ min(id, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
